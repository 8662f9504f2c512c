// The service's access token, when it asks for one (a service shared by a
// team, beyond one machine). Inside the desktop shell the shell reads it from
// the user's configuration folder and hands it to the page; in a browser the
// user types it on the sign-in screen and it is kept for the browser session
// only. Without a token requests carry no credentials, as a local service
// expects.

const SESSION_KEY = "parcelwise.serviceToken";

type ShellMarker = { serviceToken?: unknown } | undefined;

function shellToken(): string | undefined {
  const marker = (globalThis as { __DESKTOP_SHELL__?: ShellMarker }).__DESKTOP_SHELL__;
  const token = marker?.serviceToken;
  return typeof token === "string" && token !== "" ? token : undefined;
}

function sessionToken(): string | undefined {
  try {
    return globalThis.sessionStorage?.getItem(SESSION_KEY) || undefined;
  } catch {
    // Storage refused (a locked-down browser): the user signs in again.
    return undefined;
  }
}

export function serviceToken(): string | undefined {
  return shellToken() ?? sessionToken();
}

export function keepServiceToken(token: string): void {
  try {
    globalThis.sessionStorage?.setItem(SESSION_KEY, token);
  } catch {
    // Kept nowhere: requests go without it and the sign-in screen returns.
  }
}

export function forgetServiceToken(): void {
  try {
    globalThis.sessionStorage?.removeItem(SESSION_KEY);
  } catch {
    // Nothing was kept.
  }
}

type Listener = () => void;
const listeners = new Set<Listener>();

/** Called when the service answers 401: the sign-in screen listens. */
export function onSignInNeeded(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function reportSignInNeeded(): void {
  for (const listener of [...listeners]) listener();
}
