import { ApiError } from "../api/client";

/** The text of a failure that the user can act on: the service's reason, or a plain word for the rest. */
export function failureText(error: unknown): string {
  if (error instanceof ApiError && error.message) return error.message;
  return "The listing service could not be reached. Nothing was saved; try again.";
}
