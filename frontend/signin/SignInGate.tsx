import { Fragment, useEffect, useState, type ReactNode } from "react";
import { onSignInNeeded } from "../api/serviceToken";
import { SignInScreen } from "./SignInScreen";

/**
 * Shows the app until the service answers 401, then the sign-in screen. Once
 * signed in the app starts afresh, so that every screen loads again what it
 * could not load without the token.
 */
export function SignInGate({ children }: { children: ReactNode }) {
  const [needed, setNeeded] = useState(false);
  const [session, setSession] = useState(0);

  useEffect(() => onSignInNeeded(() => setNeeded(true)), []);

  if (needed) {
    return (
      <SignInScreen
        onSignedIn={() => {
          setNeeded(false);
          setSession((n) => n + 1);
        }}
      />
    );
  }
  return <Fragment key={session}>{children}</Fragment>;
}
