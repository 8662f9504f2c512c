import { useId, useState, type FormEvent } from "react";
import { connectionsApi } from "../../api/client";
import type { MarketplaceConnection, ShopifyCredentials } from "../../api/records";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { failureText } from "../../ui/failureText";
import { DialogAlert, FieldError, useOpening } from "../../ui/formParts";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import { answeredEntry } from "./useConnections";

const LABEL = "mb-2 block text-text-secondary";
const FOOTER = "flex justify-end gap-3 border-t border-border pt-4";
const HINT = "rounded-lg border border-border bg-bg-tertiary p-3 text-xs text-text-secondary";

type Method = "token" | "client";
type ShopifyForm = { shop: string; method: Method; accessToken: string; clientId: string; clientSecret: string };
type ShopifyProblems = Partial<Record<"shop" | "accessToken" | "clientId" | "clientSecret", string>>;

/** How every shop's own name ends: Shopify's Admin API is reached by it. */
export const SHOP_DOMAIN_SUFFIX = ".myshopify.com";
/** What the dialog says of an address that cannot be a shop's. */
export const NOT_A_SHOP_ADDRESS = `A shop's address ends in ${SHOP_DOMAIN_SUFFIX}, such as fernhollow${SHOP_DOMAIN_SUFFIX}`;

/**
 * The shop's own myshopify.com name, as Shopify's Admin API is reached by it.
 * A seller often pastes the admin's address or only the store's name; both
 * are read as meant. Undefined when it cannot be a shop's name.
 */
export function shopDomain(text: string): string | undefined {
  let name = text.trim().toLowerCase().replace(/^https?:\/\//, "");
  name = name.split(/[/?#]/, 1)[0];
  if (!name.includes(".")) name = `${name}${SHOP_DOMAIN_SUFFIX}`;
  return /^[a-z0-9][a-z0-9-]*\.myshopify\.com$/.test(name) ? name : undefined;
}

export function shopifyProblems(form: ShopifyForm): ShopifyProblems {
  const problems: ShopifyProblems = {};
  if (form.shop.trim() === "") problems.shop = "Enter your shop's address";
  else if (!shopDomain(form.shop)) problems.shop = NOT_A_SHOP_ADDRESS;
  if (form.method === "token") {
    if (form.accessToken.trim() === "") problems.accessToken = "Enter the app's Admin API access token";
  } else {
    if (form.clientId.trim() === "") problems.clientId = "Enter the app's client ID";
    if (form.clientSecret.trim() === "") problems.clientSecret = "Enter the app's client secret";
  }
  return problems;
}

/** The body of PUT /connections/SHOPIFY: one way of signing in, never both. */
export function shopifyCredentials(form: ShopifyForm): ShopifyCredentials {
  const shop = shopDomain(form.shop)!;
  return form.method === "token"
    ? { shop, accessToken: form.accessToken.trim() }
    : { shop, clientId: form.clientId.trim(), clientSecret: form.clientSecret.trim() };
}

function ConnectShopifyForm({
  onCancel,
  onConnected,
}: {
  onCancel: () => void;
  onConnected: (entry: MarketplaceConnection | undefined) => void;
}) {
  const id = useId();
  const [form, setForm] = useState<ShopifyForm>({ shop: "", method: "token", accessToken: "", clientId: "", clientSecret: "" });
  const [problems, setProblems] = useState<ShopifyProblems>({});
  const [checked, setChecked] = useState(false);
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();

  const update = (next: ShopifyForm) => {
    setForm(next);
    if (checked) setProblems(shopifyProblems(next));
  };
  const change = (name: Exclude<keyof ShopifyForm, "method">) => (event: { target: { value: string } }) =>
    update({ ...form, [name]: event.target.value });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const found = shopifyProblems(form);
    setChecked(true);
    setProblems(found);
    if (Object.keys(found).length > 0) return;
    setRefusal(undefined);
    setSending(true);
    try {
      onConnected(answeredEntry(await connectionsApi.connectShopify(shopifyCredentials(form)), "SHOPIFY"));
    } catch (error) {
      console.error("Failed to connect Shopify:", error);
      setRefusal(failureText(error));
      setSending(false);
    }
  };

  const field = (name: keyof ShopifyProblems, label: string, extra: Record<string, unknown> = {}) => (
    <div>
      <Label htmlFor={`${id}-${name}`} className={LABEL}>
        {label}
      </Label>
      <Input
        id={`${id}-${name}`}
        name={name}
        autoComplete="off"
        spellCheck={false}
        value={form[name]}
        onChange={change(name)}
        aria-invalid={problems[name] ? true : undefined}
        aria-describedby={problems[name] ? `${id}-${name}-error` : undefined}
        className={cn(problems[name] && "ring-error")}
        {...extra}
      />
      <FieldError id={`${id}-${name}-error`}>{problems[name]}</FieldError>
    </div>
  );

  const methodChoice = (method: Method, label: string) => (
    <label className="flex cursor-pointer items-center gap-2 text-sm text-text-primary">
      <input
        type="radio"
        name="method"
        value={method}
        className="size-4 accent-pw-yellow"
        checked={form.method === method}
        // A secret of the way not taken is not kept out of sight.
        onChange={() => update({ ...form, method, accessToken: "", clientSecret: "" })}
      />
      {label}
    </label>
  );

  return (
    <form className="flex flex-col gap-4" noValidate onSubmit={submit}>
      <p className={HINT}>
        In your Shopify admin, open Settings, then Apps and sales channels, and develop an app for Parcelwise with access
        to products, inventory and orders. Install it, then copy its Admin API access token, or give its client ID and
        secret.
      </p>
      {field("shop", "Shop address", { placeholder: "fernhollow.myshopify.com" })}
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-2 text-sm font-medium text-text-secondary">Sign in with</legend>
        {methodChoice("token", "An access token")}
        {methodChoice("client", "A client ID and secret")}
      </fieldset>
      {form.method === "token" ? (
        field("accessToken", "Access token", { type: "password", autoComplete: "new-password" })
      ) : (
        <>
          {field("clientId", "Client ID")}
          {field("clientSecret", "Client secret", { type: "password", autoComplete: "new-password" })}
        </>
      )}
      <DialogAlert>{refusal}</DialogAlert>
      <div className={FOOTER}>
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" loading={sending}>
          Connect
        </Button>
      </div>
    </form>
  );
}

export type ConnectShopifyDialogProps = {
  isOpen: boolean;
  onClose: () => void;
  onConnected: (entry: MarketplaceConnection | undefined) => void;
};

/** Each opening starts afresh; the token or secret typed goes with the dialog. */
export function ConnectShopifyDialog({ isOpen, onClose, onConnected }: ConnectShopifyDialogProps) {
  const opening = useOpening(isOpen);
  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Connect Shopify">
      <ConnectShopifyForm key={opening} onCancel={onClose} onConnected={onConnected} />
    </Modal>
  );
}
