// Calls on a client that loads later.

export type Call<T> = (client: T) => void;

/** Takes calls on the client that `load` gives. */
export type Later<T> = (call: Call<T>) => void;

function callQuietly<T>(call: Call<T>, client: T): void {
  try {
    call(client);
  } catch {
    // A failing call never stops the ones after it.
  }
}

/**
 * Calls made before the client is ready are held, in order, and made on it once it is; later
 * calls are made at once. A client that fails to load drops them all.
 */
export function later<T>(load: Promise<T>): Later<T> {
  let client: { value: T } | null = null;
  let held: Call<T>[] | null = [];
  load.then(
    (value) => {
      client = { value };
      for (const call of held ?? []) callQuietly(call, value);
      held = null;
    },
    () => {
      held = null;
    },
  );
  return (call) => {
    if (client !== null) callQuietly(call, client.value);
    else held?.push(call);
  };
}
