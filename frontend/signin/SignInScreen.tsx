import { useId, useState, type FormEvent } from "react";
import { KeyRound } from "lucide-react";
import { ApiError, apiRequest } from "../api/client";
import { forgetServiceToken, keepServiceToken } from "../api/serviceToken";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Label } from "../ui/Label";
import { SpotlightCard } from "../ui/SpotlightCard";

export type SignInScreenProps = {
  /** The service took the token. */
  onSignedIn: () => void;
};

/**
 * Asks for the access token of a service shared by a team. The token is
 * tried on a small request before the app comes back, so that a mistyped one
 * is caught here and not by every screen.
 */
export function SignInScreen({ onSignedIn }: SignInScreenProps) {
  const fieldId = useId();
  const problemId = useId();
  const [token, setToken] = useState("");
  const [checking, setChecking] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const typed = token.trim();
    if (typed === "" || checking) return;
    setChecking(true);
    setProblem(null);
    keepServiceToken(typed);
    try {
      await apiRequest("/settings");
      onSignedIn();
      return;
    } catch (error) {
      if (error instanceof ApiError && error.status === 401) {
        forgetServiceToken();
        setProblem("The service did not accept this token. Check it and try again.");
      } else if (error instanceof ApiError) {
        // The token passed; what failed is the service's own business.
        onSignedIn();
        return;
      } else {
        forgetServiceToken();
        setProblem("The service could not be reached. Check your connection and try again.");
      }
    }
    setChecking(false);
  };

  return (
    <main className="flex min-h-screen items-center justify-center bg-dark-primary p-6 text-white">
      <SpotlightCard className="w-full max-w-md rounded-2xl border border-border bg-dark-card p-8 shadow-xl">
        <form onSubmit={submit} className="relative flex flex-col gap-6" aria-labelledby={`${fieldId}-title`}>
          <div className="flex flex-col items-center gap-3 text-center">
            <span className="flex size-12 items-center justify-center rounded-xl bg-pw-yellow/10 text-pw-yellow">
              <KeyRound className="size-6" aria-hidden="true" />
            </span>
            <h1 id={`${fieldId}-title`} className="text-2xl font-bold">
              Sign in to <span className="text-pw-yellow">P</span>arcel<span className="text-pw-yellow">w</span>ise
            </h1>
            <p className="text-sm text-zinc-400">
              This listing service is shared by your team. Enter the access token you were given.
            </p>
          </div>
          <div className="flex flex-col gap-2">
            <Label htmlFor={fieldId}>Access token</Label>
            <Input
              id={fieldId}
              type="password"
              autoComplete="off"
              spellCheck={false}
              autoFocus
              value={token}
              onChange={(event) => setToken(event.target.value)}
              aria-invalid={problem !== null}
              aria-describedby={problem ? problemId : undefined}
            />
          </div>
          {problem && (
            <p id={problemId} role="alert" className="text-sm text-accent-red">
              {problem}
            </p>
          )}
          <Button type="submit" loading={checking} disabled={token.trim() === ""} className="w-full">
            Sign in
          </Button>
          <p className="text-center text-xs text-zinc-500">The token is kept until you close this browser tab.</p>
        </form>
      </SpotlightCard>
    </main>
  );
}
