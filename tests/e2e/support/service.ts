import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";
import { distDir, serviceBinary } from "./paths";

export type RunningService = {
  /** Origin of the service, e.g. http://127.0.0.1:41234 */
  origin: string;
  stop: () => Promise<void>;
};

export type ServiceOptions = {
  /** "demo" fills the fresh store with the demo data set; "none" leaves it empty. */
  seed?: "demo" | "none";
  /** Extra command-line arguments. */
  args?: string[];
};

/**
 * Starts the listing service on an ephemeral loopback port with a fresh
 * in-memory store, serving dist/ at "/". Resolves once it prints the address
 * it listens on ("listening on http://127.0.0.1:PORT").
 */
export async function startService(options: ServiceOptions = {}): Promise<RunningService> {
  const args = ["--port", "0", "--db", ":memory:", "--dist", distDir];
  if ((options.seed ?? "demo") === "demo") args.push("--seed", "demo");
  args.push(...(options.args ?? []));
  const child: ChildProcess = spawn(serviceBinary, args, { stdio: ["ignore", "pipe", "inherit"] });

  const origin = await new Promise<string>((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const onExit = (code: number | null) =>
      reject(new Error(`parcelwise-service exited with ${code} before listening`));
    child.once("exit", onExit);
    child.once("error", reject);
    lines.on("line", (line) => {
      const match = /listening on (http:\/\/\S+)/.exec(line);
      if (match) {
        child.off("exit", onExit);
        resolve(match[1]);
      }
    });
  });

  return {
    origin,
    stop: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once("exit", () => resolve());
        child.kill("SIGTERM");
      }),
  };
}
