import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { compiled } from "./x11";

/** What the saver writes into each file it saves. */
export const SAVED_TEXT = "saved by another program\n";

/** Another program saving its own files in a folder (see saver.c), until stopped. */
export type Saver = {
  /** Ends the program and answers the names it saved at. */
  stop: () => Promise<string[]>;
};

/** Starts the saver on the folder and answers once it watches there. */
export async function startSaver(folder: string): Promise<Saver> {
  const child = spawn(compiled("saver", []), [folder], { stdio: ["ignore", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const saved: string[] = [];
  const ended = new Promise<void>((resolve) => child.once("close", () => resolve()));
  await new Promise<void>((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the saver ended before it watched: ${code}`)));
    lines.on("line", (line) => {
      if (line === "watching") resolve();
      else saved.push(line);
    });
  });
  return {
    stop: async () => {
      if (child.exitCode === null) child.kill("SIGTERM");
      await ended;
      return saved;
    },
  };
}
