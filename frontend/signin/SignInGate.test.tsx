import { useEffect, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { apiRequest } from "../api/client";
import { SignInGate } from "./SignInGate";

const TOKEN = "6f1c0b9e2d7a4c35b8e1f09a7d2c6e4b";

type Call = { url: string; authorization: string | undefined };
let calls: Call[];
/** The service: a 401 to any request without the right token. */
let reachable: boolean;

function answer(status: number, value: unknown): Response {
  return new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });
}

beforeEach(() => {
  calls = [];
  reachable = true;
  sessionStorage.clear();
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      const authorization = (init.headers as Record<string, string>).Authorization;
      calls.push({ url, authorization });
      if (!reachable) throw new TypeError("Failed to fetch");
      if (authorization !== `Bearer ${TOKEN}`) return answer(401, { message: "This service needs an access token" });
      return answer(200, { totalListings: 12 });
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
});

/** A stand-in screen that loads once when it mounts, as the real screens do. */
function Screen() {
  const [text, setText] = useState("Loading");
  useEffect(() => {
    apiRequest<{ totalListings: number }>("/stats").then(
      (stats) => setText(`${stats.totalListings} listings`),
      () => setText("Could not load"),
    );
  }, []);
  return <p>{text}</p>;
}

const field = () => screen.getByLabelText("Access token");
const signIn = () => screen.getByRole("button", { name: "Sign in" });

describe("sign-in", () => {
  it("leaves the app alone while the service asks for nothing", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => answer(200, { totalListings: 3 })));
    render(<SignInGate><Screen /></SignInGate>);
    expect(await screen.findByText("3 listings")).toBeInTheDocument();
    expect(screen.queryByLabelText("Access token")).not.toBeInTheDocument();
  });

  it("asks for the token on a 401, refuses a wrong one, and keeps the right one for the session", async () => {
    const user = userEvent.setup();
    render(<SignInGate><Screen /></SignInGate>);
    expect(await screen.findByRole("heading", { name: /sign in to parcelwise/i })).toBeInTheDocument();
    expect(calls[0]).toEqual({ url: "/api/stats", authorization: undefined });
    expect(signIn()).toBeDisabled();

    await user.type(field(), "not-the-token");
    await user.click(signIn());
    expect(await screen.findByRole("alert")).toHaveTextContent("did not accept this token");
    expect(calls.at(-1)).toEqual({ url: "/api/settings", authorization: "Bearer not-the-token" });
    expect(sessionStorage.length).toBe(0);
    expect(field()).toHaveAttribute("aria-invalid", "true");

    await user.clear(field());
    await user.type(field(), `  ${TOKEN} `);
    await user.keyboard("{Enter}");
    // The app starts afresh and its screen loads again, now with the token.
    expect(await screen.findByText("12 listings")).toBeInTheDocument();
    expect(screen.queryByLabelText("Access token")).not.toBeInTheDocument();
    expect(calls.at(-1)).toEqual({ url: "/api/stats", authorization: `Bearer ${TOKEN}` });
    expect(Object.values({ ...sessionStorage })).toEqual([TOKEN]);
  });

  it("says so when the service cannot be reached, and keeps nothing", async () => {
    const user = userEvent.setup();
    render(<SignInGate><Screen /></SignInGate>);
    await screen.findByLabelText("Access token");
    reachable = false;
    await user.type(field(), TOKEN);
    await user.click(signIn());
    expect(await screen.findByRole("alert")).toHaveTextContent("could not be reached");
    expect(sessionStorage.length).toBe(0);
    await waitFor(() => expect(signIn()).toBeEnabled());
  });

  it("uses a token kept earlier in the session without asking", async () => {
    sessionStorage.setItem("parcelwise.serviceToken", TOKEN);
    render(<SignInGate><Screen /></SignInGate>);
    expect(await screen.findByText("12 listings")).toBeInTheDocument();
    expect(calls).toEqual([{ url: "/api/stats", authorization: `Bearer ${TOKEN}` }]);
  });
});
