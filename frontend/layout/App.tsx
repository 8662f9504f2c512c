import { SignInGate } from "../signin/SignInGate";
import { AppLayout } from "./AppLayout";

export function App() {
  return (
    <SignInGate>
      <AppLayout />
    </SignInGate>
  );
}
