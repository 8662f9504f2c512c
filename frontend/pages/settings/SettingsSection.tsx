import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { TiltCard, TiltCardBody, TiltCardLayer } from "../../ui/TiltCard";

// Layers move in 3D as a whole but draw their content flat, so that controls
// that scale under the pointer never share a plane with their layer (Chromium
// then hands some clicks to the layer instead of the control).
const flat = "![transform-style:flat]";

type SettingsSectionProps = {
  title: string;
  description: string;
  icon: LucideIcon;
  children: ReactNode;
};

export function SettingsSection({ title, description, icon: Icon, children }: SettingsSectionProps) {
  return (
    <TiltCard containerClassName="py-2" className="w-full">
      <TiltCardBody role="region" aria-label={title} className="mb-6 w-full rounded-xl border border-border bg-bg-card p-6">
        <TiltCardLayer translateZ={10} className={`mb-6 flex w-full items-start gap-4 ${flat}`}>
          <div className="rounded-lg bg-bg-tertiary p-3">
            <Icon size={20} className="text-pw-yellow" aria-hidden="true" />
          </div>
          <div>
            <h2 className="text-lg font-semibold text-text-primary">{title}</h2>
            <p className="mt-1 text-sm text-text-secondary">{description}</p>
          </div>
        </TiltCardLayer>
        <TiltCardLayer translateZ={5} className={`w-full ${flat}`}>
          {children}
        </TiltCardLayer>
      </TiltCardBody>
    </TiltCard>
  );
}
