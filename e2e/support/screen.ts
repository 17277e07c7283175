import { execFileSync } from "node:child_process";
import { saveScreenshot } from "./app";
import type { Session } from "./webdriver";
import { windowSize } from "./x11";

// The page read and used the way a user does: by the texts on the screen, with clicks of the
// real pointer on the X display.

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export type Point = { x: number; y: number };

/** The screen position of the window's top-left corner (the web view fills the window). */
export function windowOrigin(windowId: string): Point {
  const info = execFileSync("xwininfo", ["-id", windowId], { encoding: "utf8" });
  const x = /Absolute upper-left X:\s+(-?\d+)/.exec(info);
  const y = /Absolute upper-left Y:\s+(-?\d+)/.exec(info);
  if (!x || !y) throw new Error(`no position in xwininfo output:\n${info}`);
  return { x: Number(x[1]), y: Number(y[1]) };
}

/** Screen pixels per CSS pixel: above 1 when the desktop's text scaling zooms the page. */
async function pageZoom(session: Session, windowId: string): Promise<number> {
  return windowSize(windowId).width / (await session.evaluate<number>(`return innerWidth`));
}

/** The screen point of a point of the page. */
async function screenPoint(session: Session, windowId: string, page: Point): Promise<Point> {
  const origin = windowOrigin(windowId);
  const zoom = await pageZoom(session, windowId);
  return { x: Math.round(origin.x + page.x * zoom), y: Math.round(origin.y + page.y * zoom) };
}

// Page side: the shown element whose own text, blanks folded, is exactly `text`; the innermost
// one when several nest, so that a label finds its own element and not the card around it; for
// a <label>, the control it names.
const FIND = `
  const [selector, text] = args;
  const shown = (element) => element.getClientRects().length > 0;
  const textOf = (element) => element.textContent.replace(/\\s+/g, " ").trim();
  const matches = [...document.querySelectorAll(selector)].filter(
    (element) => shown(element) && textOf(element) === text);
  const innermost = matches.find((candidate) => !matches.some(
    (other) => other !== candidate && candidate.contains(other)));
  const element = innermost instanceof HTMLLabelElement && innermost.control
    ? innermost.control : innermost;`;

type Rect = { x: number; y: number; width: number; height: number };
export type Found = { rect: Rect; disabled: boolean; entering: boolean };

export async function findText(
  session: Session,
  text: string,
  selector = "*",
): Promise<Found | null> {
  return session.evaluate<Found | null>(
    `${FIND}
     if (!element) return null;
     const { x, y, width, height } = element.getBoundingClientRect();
     const disabled = element.closest("button")?.disabled ?? false;
     // An entrance of the element or of a box around it, still to play or playing: the element
     // rests where it is drawn only once they are done.
     const entering = document.getAnimations().some((animation) =>
       animation.playState !== "finished" && animation.effect?.target?.contains(element));
     return { rect: { x, y, width, height }, disabled, entering };`,
    selector,
    text,
  );
}

/** The page's text, for failure messages. */
export function pageText(session: Session): Promise<string> {
  return session.evaluate<string>(`return document.body.innerText.replace(/\\s+/g, " ").trim()`);
}

/** Waits until `check` gives a value other than null or false. */
export async function waitFor<T>(
  what: string,
  check: () => Promise<T | null | false>,
  timeoutMs: number,
  describe?: () => Promise<string>,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== null && value !== false) return value;
    if (Date.now() > deadline) {
      const state = describe ? `\n${await describe()}` : "";
      throw new Error(`timed out waiting for ${what}${state}`);
    }
    await sleep(100);
  }
}

export function waitForText(
  session: Session,
  text: string,
  { selector = "*", timeoutMs = 20_000 } = {},
): Promise<Found> {
  return waitFor(
    `"${text}"`,
    () => findText(session, text, selector),
    timeoutMs,
    async () => `the page shows: ${await pageText(session)}`,
  );
}

function sameRect(a: Rect, b: Rect): boolean {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

/** Where the element with the text rests, once it is enabled and has stopped moving in. */
async function restingCentre(session: Session, text: string, selector: string, timeoutMs: number) {
  let last: Found | null = null;
  const found = await waitFor(
    `"${text}" to be ready for a click`,
    async () => {
      const now = await findText(session, text, selector);
      const still = now !== null && last !== null && sameRect(now.rect, last.rect);
      const settled = still && !now.disabled && !now.entering;
      last = now;
      return settled ? now : null;
    },
    timeoutMs,
    async () => `the page shows: ${await pageText(session)}`,
  );
  return { x: found.rect.x + found.rect.width / 2, y: found.rect.y + found.rect.height / 2 };
}

/**
 * Clicks, with the X pointer, the element that shows the text (a button unless told), once it
 * rests; with `still`, only when that says yes with the pointer over the element, just before
 * the click. Answers whether it clicked.
 */
export async function clickText(
  session: Session,
  windowId: string,
  text: string,
  {
    selector = "button",
    timeoutMs = 20_000,
    still = async () => true,
  }: { selector?: string; timeoutMs?: number; still?: () => Promise<boolean> } = {},
): Promise<boolean> {
  const centre = await restingCentre(session, text, selector, timeoutMs);
  const { x, y } = await screenPoint(session, windowId, centre);
  execFileSync("xdotool", ["mousemove", "--sync", String(x), String(y)]);
  await sleep(100);
  if (!(await still())) return false;
  execFileSync("xdotool", ["click", "1"]);
  return true;
}

/** The screen point at the centre of the element that shows the text. */
export async function screenPointOf(
  session: Session,
  windowId: string,
  text: string,
): Promise<Point> {
  return screenPoint(session, windowId, await restingCentre(session, text, "*", 20_000));
}

/** The texts of the shown elements that match the selector, blanks folded. */
export function textsOf(session: Session, selector: string): Promise<string[]> {
  return session.evaluate<string[]>(
    `return [...document.querySelectorAll(args[0])]
       .filter((element) => element.getClientRects().length > 0)
       .map((element) => element.textContent.replace(/\\s+/g, " ").trim());`,
    selector,
  );
}

/** The value shown under a label of the results or scan cards: the label's next sibling. */
export function valueUnder(session: Session, label: string): Promise<string | null> {
  return session.evaluate<string | null>(
    `${FIND}
     const value = element?.nextElementSibling;
     return value ? value.textContent.replace(/\\s+/g, " ").trim() : null;`,
    "p",
    label,
  );
}

/**
 * Starts noting, in the page, every change of the screen's headings and of its "% Complete"
 * line, so that screens shown only briefly are seen too. Read the notes with `screenNotes`.
 */
export async function noteScreens(session: Session): Promise<void> {
  await session.evaluate(`
    const notes = [];
    window.__screenNotes = notes;
    const read = () => {
      const texts = (selector) => [...document.querySelectorAll(selector)]
        .map((element) => element.textContent.replace(/\\s+/g, " ").trim());
      const headings = texts("h1, h2").join(" | ");
      const percent = texts("p").find((text) => text.endsWith("% Complete")) ?? null;
      const last = notes.at(-1);
      if (!last || last.headings !== headings || last.percent !== percent) {
        notes.push({ headings, percent });
      }
    };
    read();
    new MutationObserver(read).observe(document.body, {
      subtree: true, childList: true, characterData: true });`);
}

export type ScreenNote = { headings: string; percent: string | null };

export function screenNotes(session: Session): Promise<ScreenNote[]> {
  return session.evaluate<ScreenNote[]>(`return window.__screenNotes ?? []`);
}

/** Keeps a picture of the screen once its entrance animations have ended (two equal shots). */
export async function saveStillScreenshot(session: Session, name: string): Promise<string> {
  const deadline = Date.now() + 3000;
  let last = await session.screenshot();
  while (Date.now() < deadline) {
    await sleep(200);
    const now = await session.screenshot();
    if (now.equals(last)) break;
    last = now;
  }
  return saveScreenshot(session, name);
}
