import { useId, useState, type FormEvent } from "react";
import { ExternalLink } from "lucide-react";
import { connectionsApi } from "../../api/client";
import type { EbayCredentials, EbayEnvironment, MarketplaceConnection } from "../../api/records";
import { webAddress } from "../../listing/externalUrl";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { failureText } from "../../ui/failureText";
import { DialogAlert, FIELD, FieldError, useOpening } from "../../ui/formParts";
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { Modal } from "../../ui/Modal";
import { answeredEntry } from "./useConnections";

const LABEL = "mb-2 block text-text-secondary";
const FOOTER = "flex justify-end gap-3 border-t border-border pt-4";
const HINT = "rounded-lg border border-border bg-bg-tertiary p-3 text-xs text-text-secondary";

type KeysForm = { environment: EbayEnvironment; clientId: string; clientSecret: string; ruName: string; postalCode: string; country: string };
type KeysProblems = Partial<Record<keyof KeysForm, string>>;

const EMPTY_KEYS: KeysForm = { environment: "sandbox", clientId: "", clientSecret: "", ruName: "", postalCode: "", country: "" };

/** What is wrong with the keys before they are sent; every field named at once. */
export function keysProblems(form: KeysForm): KeysProblems {
  const problems: KeysProblems = {};
  if (form.clientId.trim() === "") problems.clientId = "Enter the keyset's Client ID (App ID)";
  if (form.clientSecret.trim() === "") problems.clientSecret = "Enter the keyset's Client Secret (Cert ID)";
  if (form.ruName.trim() === "") problems.ruName = "Enter the RuName of the keyset's redirect URL";
  if (form.country.trim() !== "" && !/^[A-Za-z]{2}$/.test(form.country.trim())) problems.country = "Two letters, such as US or GB";
  if (form.postalCode.trim().length > 20) problems.postalCode = "At most 20 characters";
  return problems;
}

/** The body of PUT /connections/EBAY: the optional location only when given. */
export function credentialsFrom(form: KeysForm): EbayCredentials {
  const credentials: EbayCredentials = {
    environment: form.environment,
    clientId: form.clientId.trim(),
    clientSecret: form.clientSecret.trim(),
    ruName: form.ruName.trim(),
  };
  if (form.postalCode.trim() !== "") credentials.postalCode = form.postalCode.trim();
  if (form.country.trim() !== "") credentials.country = form.country.trim().toUpperCase();
  return credentials;
}

type Step = { step: "keys" } | { step: "consent"; consentUrl: string };

type ConnectEbayFormProps = {
  onCancel: () => void;
  /** The service's word on the connection after each step (waiting for consent, then connected). */
  onChanged: (entry: MarketplaceConnection | undefined) => void;
  onConnected: (entry: MarketplaceConnection | undefined) => void;
};

function ConnectEbayForm({ onCancel, onChanged, onConnected }: ConnectEbayFormProps) {
  const id = useId();
  const [step, setStep] = useState<Step>({ step: "keys" });
  const [form, setForm] = useState<KeysForm>(EMPTY_KEYS);
  const [problems, setProblems] = useState<KeysProblems>({});
  const [checked, setChecked] = useState(false);
  const [landedOn, setLandedOn] = useState("");
  const [landedProblem, setLandedProblem] = useState<string>();
  const [sending, setSending] = useState(false);
  const [refusal, setRefusal] = useState<string>();

  const change = (name: keyof KeysForm) => (event: { target: { value: string } }) => {
    const next = { ...form, [name]: event.target.value };
    setForm(next);
    if (checked) setProblems(keysProblems(next));
  };

  const sendKeys = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const found = keysProblems(form);
    setChecked(true);
    setProblems(found);
    if (Object.keys(found).length > 0) return;
    setRefusal(undefined);
    setSending(true);
    try {
      const answer = await connectionsApi.connectEbay(credentialsFrom(form));
      onChanged(answeredEntry(answer, "EBAY"));
      const consentUrl = webAddress(answer?.consentUrl);
      if (!consentUrl) throw new TypeError("The service did not send eBay's consent page");
      // The secret has gone to the service, which keeps it sealed; the dialog keeps no copy.
      setForm((now) => ({ ...now, clientSecret: "" }));
      setStep({ step: "consent", consentUrl });
    } catch (error) {
      console.error("Failed to connect eBay:", error);
      setRefusal(error instanceof TypeError ? error.message : failureText(error));
    } finally {
      setSending(false);
    }
  };

  const sendConsent = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const address = landedOn.trim();
    let problem: string | undefined;
    if (address === "") problem = "Paste the address from your browser's address bar";
    else if (!webAddress(address)) problem = "That is not a web address: copy the whole address, starting with https://";
    setLandedProblem(problem);
    if (problem) return;
    setRefusal(undefined);
    setSending(true);
    try {
      onConnected(answeredEntry(await connectionsApi.consentEbay(address), "EBAY"));
    } catch (error) {
      console.error("Failed to finish connecting eBay:", error);
      setRefusal(failureText(error));
      setSending(false);
    }
  };

  if (step.step === "consent") {
    return (
      <form className="flex flex-col gap-4" noValidate onSubmit={sendConsent}>
        <ol className="flex list-decimal flex-col gap-1 pl-5 text-sm text-text-secondary">
          <li>Open eBay's consent page and sign in with the seller account Parcelwise should work.</li>
          <li>Agree. eBay then sends your browser to the RuName's accept page.</li>
          <li>Copy the whole address your browser landed on and paste it below.</li>
        </ol>
        <a
          href={step.consentUrl}
          target="_blank"
          rel="noopener noreferrer"
          className="inline-flex items-center justify-center gap-2 self-start rounded-lg border border-pw-yellow px-5 py-2.5 text-sm font-semibold text-pw-yellow transition-colors duration-200 hover:bg-pw-yellow hover:text-black"
        >
          Open eBay's consent page
          <ExternalLink className="size-4" aria-hidden="true" />
        </a>
        <div>
          <Label htmlFor={`${id}-landed`} className={LABEL}>
            Paste the address your browser landed on
          </Label>
          <Input
            id={`${id}-landed`}
            name="redirectUrl"
            placeholder="https://..."
            autoComplete="off"
            spellCheck={false}
            value={landedOn}
            onChange={(event) => {
              setLandedOn(event.target.value);
              if (landedProblem) setLandedProblem(undefined);
            }}
            aria-invalid={landedProblem ? true : undefined}
            aria-describedby={landedProblem ? `${id}-landed-error` : undefined}
            className={cn(landedProblem && "ring-error")}
          />
          <FieldError id={`${id}-landed-error`}>{landedProblem}</FieldError>
        </div>
        <DialogAlert>{refusal}</DialogAlert>
        <div className={FOOTER}>
          <Button variant="secondary" onClick={onCancel}>
            Cancel
          </Button>
          <Button type="submit" loading={sending}>
            Finish connecting
          </Button>
        </div>
      </form>
    );
  }

  const field = (name: Exclude<keyof KeysForm, "environment">, label: string, extra: Record<string, unknown> = {}) => (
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

  return (
    <form className="flex flex-col gap-4" noValidate onSubmit={sendKeys}>
      <p className={HINT}>
        Parcelwise uses your own eBay keys. Sign in at developer.ebay.com and open Application Keys: a keyset's App ID is
        the Client ID and its Cert ID the Client Secret. Under User Tokens, add an eBay Redirect URL for the keyset: its
        RuName goes below. Sandbox keys list on eBay's test site only.
      </p>
      <div>
        <Label htmlFor={`${id}-environment`} className={LABEL}>
          Environment
        </Label>
        <select
          id={`${id}-environment`}
          name="environment"
          className={FIELD}
          value={form.environment}
          onChange={change("environment")}
        >
          <option value="sandbox">Sandbox (eBay's test site)</option>
          <option value="production">Production</option>
        </select>
      </div>
      {field("clientId", "Client ID")}
      {field("clientSecret", "Client Secret", { type: "password", autoComplete: "new-password" })}
      {field("ruName", "RuName")}
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-2 text-sm font-medium text-text-secondary">Item location (optional)</legend>
        <p className="text-xs text-text-muted">
          Where your items ship from, for an eBay account that has no inventory location yet.
        </p>
        <div className="grid grid-cols-2 gap-4">
          {field("postalCode", "Postal code", { placeholder: "97201" })}
          {field("country", "Country", { placeholder: "US", maxLength: 2 })}
        </div>
      </fieldset>
      <DialogAlert>{refusal}</DialogAlert>
      <div className={FOOTER}>
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" loading={sending}>
          Continue
        </Button>
      </div>
    </form>
  );
}

export type ConnectEbayDialogProps = {
  isOpen: boolean;
  onClose: () => void;
  onChanged: (entry: MarketplaceConnection | undefined) => void;
  onConnected: (entry: MarketplaceConnection | undefined) => void;
};

/**
 * Connecting eBay takes two steps in one dialog: the seller's keys, then the
 * seller's consent on eBay's own page. Each opening starts afresh, and what
 * was typed, the secret above all, goes with the dialog.
 */
export function ConnectEbayDialog({ isOpen, onClose, onChanged, onConnected }: ConnectEbayDialogProps) {
  const opening = useOpening(isOpen);
  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Connect eBay">
      <ConnectEbayForm key={opening} onCancel={onClose} onChanged={onChanged} onConnected={onConnected} />
    </Modal>
  );
}
