import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
// ./test builds the test configuration (automation compiled in) into build-test/.
export const buildDir = process.env.PW_BUILD_DIR ?? path.join(repoRoot, "build-test");
// The test build keeps its own front end (built for the test service origin).
export const distDir = process.env.PW_DIST_DIR ?? path.join(buildDir, "dist");
export const serviceBinary = path.join(buildDir, "service", "parcelwise-service");
export const shellBinary = path.join(buildDir, "shell", "parcelwise");

/** The service origin that the test build of the shell was configured with. */
export const shellServiceOrigin = process.env.PW_SHELL_SERVICE_ORIGIN ?? "http://127.0.0.1:18787";
