import { describe, expect, it } from "vitest";
import { later } from "./later";

function loading<T>() {
  let settle!: { resolve: (value: T) => void; reject: (error: Error) => void };
  const load = new Promise<T>((resolve, reject) => {
    settle = { resolve, reject };
  });
  return { load, ...settle };
}

describe("calls on a client that loads later", () => {
  it("holds the calls made before the load, makes them in order once loaded, then at once", async () => {
    const seen: string[] = [];
    const { load, resolve } = loading<string>();
    const call = later(load);
    call((client) => seen.push(`${client} 1`));
    call((client) => seen.push(`${client} 2`));
    expect(seen).toEqual([]);
    resolve("ready");
    await load;
    call((client) => seen.push(`${client} 3`));
    expect(seen).toEqual(["ready 1", "ready 2", "ready 3"]);
  });

  it("goes on past a failing call", async () => {
    const seen: number[] = [];
    const { load, resolve } = loading<number>();
    const call = later(load);
    call(() => {
      throw new Error("refused");
    });
    call((client) => seen.push(client));
    resolve(7);
    await load;
    expect(() =>
      call(() => {
        throw new Error("refused");
      }),
    ).not.toThrow();
    call((client) => seen.push(client + 1));
    expect(seen).toEqual([7, 8]);
  });

  it("drops the calls, held and later, when the client fails to load", async () => {
    let made = 0;
    const { load, reject } = loading<number>();
    const call = later(load);
    call(() => (made += 1));
    reject(new Error("offline"));
    await load.catch(() => undefined);
    call(() => (made += 1));
    expect(made).toBe(0);
  });
});
