import type { ReactNode } from "react";
import { Tag } from "lucide-react";

export type ListingUnavailableProps = { title: string; text: string; children: ReactNode };

/** In place of a listing that is gone or could not be loaded, with the ways on. */
export function ListingUnavailable({ title, text, children }: ListingUnavailableProps) {
  return (
    <div className="flex flex-col items-center py-16 text-center">
      <Tag className="size-12 text-text-muted" aria-hidden="true" />
      <h1 className="mt-4 text-xl font-semibold text-text-primary">{title}</h1>
      <p className="mt-1 text-sm text-text-muted">{text}</p>
      <div className="mt-6 flex gap-3">{children}</div>
    </div>
  );
}
