import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { trackEvent } from "../../../analytics/trackEvent";
import type { CommandArgs } from "../../../bridge/shell";
import { installFakeShell, type FakeShell } from "../../../test/fakeShell";
import {
  advance,
  deferred,
  eventNames,
  renderScreen,
  sentEvents,
} from "../../testing/renderScreen";
import { FilesPanel } from "./FilesPanel";
import { STAT_BATCH_PATHS, STAT_CALLS_IN_FLIGHT } from "./selectedFiles";
import { formatBytes } from "../../../lib/format";
import { OVERSCAN_ROWS, UNMEASURED_VIEW_ROWS } from "../../../components/VirtualList";
import { ShellEventName } from "../../../bridge/names";

vi.mock("../../../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));

const DOWNLOADS = "/home/u/Downloads";
const DEFAULT_OUT = "/home/u/Downloads/Pelquin";
const NOT_ALLOWED = "Command plugin:fs|stat not allowed by ACL";

type Answer = (args: CommandArgs) => unknown;

/** A shell whose files have the given sizes; every other path cannot be read. */
function fakeShell(
  sizes: Record<string, number | undefined> = {},
  answers: Record<string, Answer> = {},
) {
  return installFakeShell((cmd, args) => {
    const answer = answers[cmd];
    if (answer) return answer(args);
    switch (cmd) {
      case "plugin:path|resolve_directory":
        return DOWNLOADS;
      case "plugin:path|join":
        return (args.paths as string[]).join("/");
      case "plugin:fs|exists":
        return true;
      case "plugin:fs|stat":
        return (args.paths as string[]).map((path) => {
          if (!(path in sizes)) return `forbidden path: ${path}`;
          return sizes[path] ?? 0;
        });
      default:
        return null;
    }
  });
}

async function renderPanel() {
  const view = renderScreen("/dashboard", <FilesPanel />);
  await advance();
  return view;
}

async function drop(shell: FakeShell, payload: unknown) {
  shell.emit(ShellEventName.drop, payload);
  await advance();
}

/** The listed rows as "name size" texts, in list order. */
function rows(): string[] {
  const list = screen.queryByRole("list");
  if (list === null) return [];
  return within(list)
    .queryAllByRole("listitem")
    .map((row) => row.textContent ?? "");
}

const callsOf = (shell: FakeShell, cmd: string) => shell.calls.filter((call) => call.cmd === cmd);
const dropZone = () =>
  screen.getByText("Drop files here or click to browse").parentElement as HTMLElement;

describe("FilesPanel: adding files", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(trackEvent).mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it("keeps media paths by their lower-cased extension, leaving out what it cannot read", async () => {
    const shell = fakeShell({
      "/m/Clip.MP4": 2048,
      "/m/photo.JpEg": 1536,
      "C:\\m\\empty.png": 0,
      "/m/nosize.webm": undefined,
      "/m/clip.mp4": 1,
      "/m/notes.txt": 5,
      "/m/img.heic": 5,
      "/m/my.photos/file": 5,
      "/m/trailing.": 5,
    });
    await renderPanel();
    await drop(shell, {
      paths: [
        "/m/Clip.MP4",
        "/m/notes.txt",
        "/m/photo.JpEg",
        "/m/img.heic",
        "/m/my.photos/file",
        "/m/trailing.",
        "/m/gone.jpg",
        "C:\\m\\empty.png",
        "/m/nosize.webm",
        "/m/clip.mp4",
      ],
    });
    expect(rows()).toEqual([
      "Clip.MP42.00 KB",
      "photo.JpEg1.50 KB",
      "empty.pngNone",
      "nosize.webmNone",
      "clip.mp41.00 Bytes",
    ]);
    expect(callsOf(shell, "plugin:fs|stat").flatMap((call) => call.args.paths)).toEqual([
      "/m/Clip.MP4",
      "/m/photo.JpEg",
      "/m/gone.jpg",
      "C:\\m\\empty.png",
      "/m/nosize.webm",
      "/m/clip.mp4",
    ]);
    const badges = within(screen.getByRole("list")).getAllByLabelText(/Image|Video/);
    expect(badges.map((badge) => badge.getAttribute("aria-label"))).toEqual([
      "Video",
      "Image",
      "Image",
      "Video",
      "Video",
    ]);
    expect(screen.getByText("5")).toBeTruthy();
  });

  it("reads a batch in parts, a few calls at a time, and appends it in list order at once", async () => {
    type Info = number | string;
    const pending: { paths: string[]; answer: ReturnType<typeof deferred<Info[]>> }[] = [];
    const shell = fakeShell(
      {},
      {
        "plugin:fs|stat": (args) => {
          const answer = deferred<Info[]>();
          pending.push({ paths: args.paths as string[], answer });
          return answer.promise;
        },
      },
    );
    const count = STAT_BATCH_PATHS * STAT_CALLS_IN_FLIGHT + 10;
    const paths = Array.from({ length: count }, (_, i) => `/m/${i}.jpg`);
    const sizeOf = (path: string) => Number(/\d+/.exec(path)?.[0]);
    const answer = (call: number, unreadable: string[] = []) =>
      pending[call]?.answer.resolve(
        pending[call].paths.map((path) =>
          unreadable.includes(path) ? `forbidden path: ${path}` : sizeOf(path),
        ),
      );
    await renderPanel();
    await drop(shell, { paths });
    expect(pending.map((call) => call.paths)).toEqual([
      paths.slice(0, STAT_BATCH_PATHS),
      paths.slice(STAT_BATCH_PATHS, 2 * STAT_BATCH_PATHS),
    ]);
    // The later part answers first and lets the last one go, whose call fails as a whole.
    answer(1);
    await advance();
    expect(pending[2]?.paths).toEqual(paths.slice(2 * STAT_BATCH_PATHS));
    pending[2]?.answer.reject(NOT_ALLOWED);
    await advance();
    expect(rows()).toEqual([]);
    answer(0, ["/m/1.jpg"]);
    await advance();
    const listed = paths
      .slice(0, 2 * STAT_BATCH_PATHS)
      .filter((path) => path !== "/m/1.jpg")
      .map((path) => `${path.slice(3)}${formatBytes(sizeOf(path))}`);
    expect(shell.calls.filter((call) => call.cmd === "plugin:fs|stat")).toHaveLength(3);
    // A page without layout draws the rows of a first screen.
    expect(rows()).toEqual(listed.slice(0, UNMEASURED_VIEW_ROWS + OVERSCAN_ROWS));
    expect(screen.getByText(String(listed.length))).toBeTruthy();
  });

  it("adds a listed path only once; paths differing in case are two files", async () => {
    const shell = fakeShell({ "/m/a.jpg": 1, "/m/A.jpg": 2, "/m/b.mp4": 3 });
    await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg"] });
    await drop(shell, { paths: ["/m/a.jpg", "/m/A.jpg", "/m/b.mp4"] });
    expect(rows()).toEqual(["a.jpg1.00 Bytes", "A.jpg2.00 Bytes", "b.mp43.00 Bytes"]);
    expect(callsOf(shell, "plugin:fs|stat").map((call) => call.args.paths)).toEqual([
      ["/m/a.jpg"],
      ["/m/A.jpg", "/m/b.mp4"],
    ]);
  });

  it("sorts a batch out part by part: a part with no new media path makes no call", async () => {
    const texts = Array.from({ length: STAT_BATCH_PATHS }, (_, i) => `/m/notes${i}.txt`);
    const shell = fakeShell({ "/m/old.jpg": 1, "/m/a.jpg": 2, "/m/b.mp4": 3 });
    await renderPanel();
    await drop(shell, { paths: ["/m/old.jpg"] });
    await drop(shell, { paths: [...texts, "/m/a.jpg", "/m/old.jpg", "/m/b.mp4"] });
    expect(callsOf(shell, "plugin:fs|stat").map((call) => call.args.paths)).toEqual([
      ["/m/old.jpg"],
      ["/m/a.jpg", "/m/b.mp4"],
    ]);
    expect(rows()).toEqual(["old.jpg1.00 Bytes", "a.jpg2.00 Bytes", "b.mp43.00 Bytes"]);
  });

  it("lists a path that one batch brings twice as two rows, and removes both", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const shell = fakeShell({ "/m/a.jpg": 1, "/m/b.jpg": 2 });
    await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg", "/m/b.jpg", "/m/a.jpg"] });
    expect(rows()).toEqual(["a.jpg1.00 Bytes", "b.jpg2.00 Bytes", "a.jpg1.00 Bytes"]);
    const [first] = within(screen.getByRole("list")).getAllByRole("button", { name: "Remove" });
    fireEvent.click(first as HTMLElement);
    expect(rows()).toEqual(["b.jpg2.00 Bytes"]);
    expect(screen.getByText("1")).toBeTruthy();
    // Rows keep apart: React warns of no two rows with one key.
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });

  it("shows each name as on the disk, its hidden characters as marks, tooltip too", async () => {
    const paths = ["/m/invoice\u202Efdp.jpg", "/m/pho\u200Bto.jpg", "/m/שלום.jpg"];
    const shell = fakeShell(Object.fromEntries(paths.map((path) => [path, 1])));
    await renderPanel();
    await drop(shell, { paths });
    const names = within(screen.getByRole("list"))
      .getAllByRole("listitem")
      .map((row) => row.querySelector("[title]") as HTMLElement);
    const shown = ["invoice\\u{202E}fdp.jpg", "pho\\u{200B}to.jpg", "שלום.jpg"];
    expect(names.map((name) => name.textContent)).toEqual(shown);
    expect(names.map((name) => name.title)).toEqual(shown);
    for (const name of names) expect(name.querySelector("bdi")?.dir).toBe("ltr");
  });

  it("removes every entry of a path", async () => {
    const shell = fakeShell({ "/m/a.jpg": 1, "/m/b.jpg": 2 });
    await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg", "/m/b.jpg"] });
    const [first] = within(screen.getByRole("list")).getAllByRole("button", { name: "Remove" });
    fireEvent.click(first as HTMLElement);
    expect(rows()).toEqual(["b.jpg2.00 Bytes"]);
  });
});

describe("FilesPanel: a long list", () => {
  const COUNT = 10_000;
  const PITCH = 45; // a row with its divider
  const VIEW_HEIGHT = 450;
  const paths = Array.from({ length: COUNT }, (_, i) => `/m/p${i}.jpg`);

  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  /** Lays the list's view out as the page would, scrolled to `scrollTop`. */
  function scrollView(scrollTop: number): void {
    const view = screen.getByRole("list").parentElement as HTMLElement;
    Object.defineProperty(view, "clientHeight", { value: VIEW_HEIGHT, configurable: true });
    Object.defineProperty(view, "scrollTop", { value: scrollTop, configurable: true });
    fireEvent.scroll(view);
  }

  /** The rows drawn for a view at `scrollTop`: those in it and the overscan on each side. */
  function expectedRows(scrollTop: number, listed: readonly string[]): string[] {
    const first = Math.floor(scrollTop / PITCH);
    const start = Math.max(0, first - OVERSCAN_ROWS);
    const end = Math.min(listed.length, first + VIEW_HEIGHT / PITCH + 1 + OVERSCAN_ROWS);
    return listed.slice(start, end).map((path) => `${path.slice(3)}1.00 Bytes`);
  }

  it("draws the rows in view at their places, of a list as tall as all its rows", async () => {
    const shell = fakeShell(Object.fromEntries(paths.map((path) => [path, 1])));
    await renderPanel();
    await drop(shell, { paths });
    expect(screen.getByText(String(COUNT))).toBeTruthy();
    const list = screen.getByRole("list");
    expect(list.style.height).toBe(`${COUNT * PITCH}px`);
    for (const scrollTop of [0, 4_000 * PITCH + 20, (COUNT - 10) * PITCH]) {
      scrollView(scrollTop);
      expect(rows()).toEqual(expectedRows(scrollTop, paths));
      const items = within(list).getAllByRole("listitem");
      const first = Math.max(0, Math.floor(scrollTop / PITCH) - OVERSCAN_ROWS);
      expect(items[0]?.style.top).toBe(`${first * PITCH}px`);
      expect(items[0]?.getAttribute("aria-posinset")).toBe(String(first + 1));
      expect(items[0]?.getAttribute("aria-setsize")).toBe(String(COUNT));
    }
  });

  it("removes a row in view; the rows below move up and the count follows", async () => {
    const shell = fakeShell(Object.fromEntries(paths.map((path) => [path, 1])));
    await renderPanel();
    await drop(shell, { paths });
    const scrollTop = 6_000 * PITCH;
    scrollView(scrollTop);
    const row = within(screen.getByRole("list"))
      .getAllByRole("listitem")
      .find((item) => item.textContent?.startsWith("p6003.jpg"));
    fireEvent.click(within(row as HTMLElement).getByRole("button", { name: "Remove" }));
    const left = paths.filter((path) => path !== "/m/p6003.jpg");
    expect(screen.getByText(String(COUNT - 1))).toBeTruthy();
    expect(rows()).toEqual(expectedRows(scrollTop, left));
    expect(screen.getByRole("list").style.height).toBe(`${(COUNT - 1) * PITCH}px`);
    // The set-up gets the list as it now stands.
    fireEvent.click(screen.getByRole("button", { name: "Compress All" }));
    await advance();
    const [setup] = callsOf(shell, "setup_files_compression");
    expect(setup?.args.filePaths).toEqual(left);
  });
});

describe("FilesPanel: window drag and drop", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(trackEvent).mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it("highlights while files are dragged over and clears the highlight on drop", async () => {
    const shell = fakeShell({ "/m/a.jpg": 1, "/m/b.mp4": 2 });
    await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg"] });
    const bar = () => screen.getByText("Add or Drop more here").parentElement as HTMLElement;

    shell.emit(ShellEventName.dragEnter, { paths: ["/m/b.mp4"] });
    await advance();
    expect(bar().classList.contains("bg-accent/5")).toBe(true);
    shell.emit(ShellEventName.dragLeave, null);
    await advance();
    expect(bar().classList.contains("bg-accent/5")).toBe(false);

    shell.emit(ShellEventName.dragEnter, {});
    await advance();
    await drop(shell, { paths: ["/m/b.mp4"], position: { x: 3, y: 4 } });
    expect(bar().classList.contains("bg-accent/5")).toBe(false);
    expect(rows()).toEqual(["a.jpg1.00 Bytes", "b.mp42.00 Bytes"]);
    expect(sentEvents()).toEqual([
      ["FILES_SELECTED", { type: "drag" }],
      ["FILES_SELECTED", { type: "drag" }],
    ]);
  });

  it.each([
    ["an empty list", { paths: [] }],
    ["paths that are not a list", { paths: "/m/a.jpg" }],
  ])("a drop of %s reports FILES_SELECTED and adds nothing", async (_name, payload) => {
    const shell = fakeShell({ "/m/a.jpg": 1 });
    await renderPanel();
    shell.emit(ShellEventName.dragEnter, {});
    await advance();
    await drop(shell, payload);
    expect(dropZone().classList.contains("bg-accent/5")).toBe(false);
    expect(sentEvents()).toEqual([["FILES_SELECTED", { type: "drag" }]]);
    expect(callsOf(shell, "plugin:fs|stat")).toHaveLength(0);
    expect(screen.getByText("Add Photos & Videos")).toBeTruthy();
  });

  it("ignores a drop event without paths", async () => {
    const shell = fakeShell();
    await renderPanel();
    shell.emit(ShellEventName.dragEnter, {});
    await advance();
    await drop(shell, { position: { x: 1, y: 1 } });
    expect(eventNames()).toEqual([]);
    expect(dropZone().classList.contains("bg-accent/5")).toBe(true);
  });

  it("releases its listeners on unmount, also those registered after it", async () => {
    const shell = fakeShell();
    const names = [ShellEventName.dragEnter, ShellEventName.dragLeave, ShellEventName.drop];
    const view = await renderPanel();
    expect(names.map((name) => shell.listenerCount(name))).toEqual([1, 1, 1]);
    view.unmount();
    await advance();
    expect(names.map((name) => shell.listenerCount(name))).toEqual([0, 0, 0]);

    const hold = shell.holdListens();
    const late = renderScreen("/dashboard", <FilesPanel />);
    await advance();
    late.unmount();
    hold.release();
    await advance();
    expect(names.map((name) => shell.listenerCount(name))).toEqual([0, 0, 0]);
  });

  it("reports a failed registration", async () => {
    renderScreen("/dashboard", <FilesPanel />);
    await advance();
    expect(sentEvents()).toContainEqual([
      "FILES_SELECTED_ERROR",
      { error: "The desktop shell is not available" },
    ]);
  });
});

describe("FilesPanel: picker, output folder and set-up", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(trackEvent).mockClear();
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ["a list", ["/m/a.jpg", "/m/b.mp4"], ["a.jpg1.00 Bytes", "b.mp42.00 Bytes"]],
    ["a single path", "/m/a.jpg", ["a.jpg1.00 Bytes"]],
  ])("the picker's answer as %s is added", async (_name, answer, listed) => {
    const sizes = { "/m/a.jpg": 1, "/m/b.mp4": 2 };
    const shell = fakeShell(sizes, { "plugin:dialog|open": () => answer });
    await renderPanel();
    fireEvent.click(screen.getByRole("button", { name: "Choose Files" }));
    await advance();
    expect(callsOf(shell, "plugin:dialog|open")).toEqual([
      { cmd: "plugin:dialog|open", args: { options: { directory: false, multiple: true } } },
    ]);
    expect(rows()).toEqual(listed);
    expect(sentEvents()).toEqual([["FILES_SELECTED", { type: "manual" }]]);
  });

  it("a cancelled picker adds nothing; a failed one reports FILES_SELECTED_ERROR", async () => {
    let answer: () => unknown = () => null;
    fakeShell({}, { "plugin:dialog|open": () => answer() });
    await renderPanel();
    fireEvent.click(dropZone());
    await advance();
    expect(eventNames()).toEqual([]);
    answer = () => {
      throw "no portal";
    };
    fireEvent.click(dropZone());
    await advance();
    expect(sentEvents()).toEqual([["FILES_SELECTED_ERROR", { error: "no portal" }]]);
  });

  it("creates the default output folder in Downloads when it is missing", async () => {
    const shell = fakeShell({ "/m/a.jpg": 1 }, { "plugin:fs|exists": () => false });
    await renderPanel();
    expect(callsOf(shell, "plugin:path|join")[0]?.args).toEqual({ paths: [DOWNLOADS, "Pelquin"] });
    expect(callsOf(shell, "plugin:fs|exists")[0]?.args).toEqual({ path: DEFAULT_OUT });
    expect(callsOf(shell, "plugin:fs|mkdir")[0]?.args).toEqual({
      path: "Pelquin",
      options: { baseDir: 7, recursive: true },
    });
    await drop(shell, { paths: ["/m/a.jpg"] });
    expect(screen.getByText(DEFAULT_OUT)).toBeTruthy();
  });

  it("an output folder that cannot be prepared stays empty and is sent empty", async () => {
    const shell = fakeShell(
      { "/m/a.jpg": 1 },
      {
        "plugin:fs|exists": () => false,
        "plugin:fs|mkdir": () => {
          throw "forbidden path";
        },
      },
    );
    await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg"] });
    fireEvent.click(screen.getByRole("button", { name: "Compress All" }));
    await advance();
    expect(callsOf(shell, "setup_files_compression")[0]?.args.outFolderPath).toBe("");
  });

  it("changes the output folder only to a single chosen path", async () => {
    let answer: unknown = "/media/out";
    const shell = fakeShell({ "/m/a.jpg": 1 }, { "plugin:dialog|open": () => answer });
    await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg"] });
    const box = () => screen.getByRole("button", { name: /Click to change location/ });
    fireEvent.click(box());
    await advance();
    expect(box().textContent).toContain("/media/out");
    expect(callsOf(shell, "plugin:dialog|open")[0]?.args).toEqual({
      options: { directory: true, multiple: false, defaultPath: DEFAULT_OUT },
    });
    for (const next of [null, ["/x", "/y"]]) {
      answer = next;
      fireEvent.click(box());
      await advance();
      expect(box().textContent).toContain("/media/out");
    }
  });

  it("'Compress All' sets up the list with the chosen settings, then compresses", async () => {
    const shell = fakeShell({ "/m/b.mp4": 2, "/m/a.jpg": 1 });
    const view = await renderPanel();
    await drop(shell, { paths: ["/m/b.mp4", "/m/a.jpg"] });
    const sizeSelect = screen.getByLabelText("Size (width and height)") as HTMLSelectElement;
    expect(sizeSelect.value).toBe("reduced");
    fireEvent.change(screen.getByLabelText("Speed"), { target: { value: "ultra-fast" } });
    fireEvent.change(screen.getByLabelText("Quality"), { target: { value: "good" } });
    vi.mocked(trackEvent).mockClear();

    fireEvent.click(screen.getByRole("button", { name: "Compress All" }));
    await advance();
    expect(callsOf(shell, "setup_files_compression")).toEqual([
      {
        cmd: "setup_files_compression",
        args: {
          outFolderPath: DEFAULT_OUT,
          filePaths: ["/m/b.mp4", "/m/a.jpg"],
          settings: { quality: "good", size: "reduced", speed: "ultra-fast" },
        },
      },
    ]);
    expect(sentEvents()).toEqual([
      [
        "START_COMPRESSION_CLICKED",
        {
          type: "files",
          settings: {
            selected_quality: "good",
            selected_size: "reduced",
            selected_speed: "ultra-fast",
          },
        },
      ],
    ]);
    expect(view.pathname()).toBe("/compressing");
    expect(view.state()).toEqual({ type: "files" });
  });

  it("a failed set-up shows 'Sorry!' and keeps the panel as it was", async () => {
    const setup = deferred<null>();
    const shell = fakeShell({ "/m/a.jpg": 1 }, { setup_files_compression: () => setup.promise });
    const view = await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg"] });
    fireEvent.change(screen.getByLabelText("Speed"), { target: { value: "fast" } });
    vi.mocked(trackEvent).mockClear();

    fireEvent.click(screen.getByRole("button", { name: "Compress All" }));
    await advance();
    const compressAll = screen.getByRole("button", { name: /Compress All/ }) as HTMLButtonElement;
    expect(compressAll.disabled).toBe(true);
    expect(within(compressAll).getByRole("status", { name: "Loading" })).toBeTruthy();

    setup.reject("Output folder not found");
    await advance();
    expect(sentEvents()).toEqual([
      ["START_COMPRESSION_CLICKED", expect.objectContaining({ type: "files" })],
      ["START_COMPRESSION_ERROR", { type: "files", error: "Output folder not found" }],
    ]);
    const popup = screen.getByRole("dialog");
    expect(within(popup).getByRole("heading").textContent).toBe("Sorry!");
    const message = "Something went wrong. Please try again later or contact support.";
    expect(within(popup).getByText(message)).toBeTruthy();
    const buttons = within(popup).getAllByRole("button");
    expect(buttons.map((button) => button.textContent)).toEqual(["OK"]);
    expect(rows()).toEqual(["a.jpg1.00 Bytes"]);
    expect((screen.getByLabelText("Speed") as HTMLSelectElement).value).toBe("fast");
    expect(screen.getByText(DEFAULT_OUT)).toBeTruthy();
    const again = screen.getByRole("button", { name: "Compress All" }) as HTMLButtonElement;
    expect(again.disabled).toBe(false);
    expect(view.paths()).toEqual(["/dashboard"]);
  });
});

describe("FilesPanel: texts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("offers the three settings with their texts and defaults", async () => {
    const shell = fakeShell({ "/m/a.jpg": 1 });
    await renderPanel();
    await drop(shell, { paths: ["/m/a.jpg"] });
    const options = (label: string) => {
      const select = screen.getByLabelText(label) as HTMLSelectElement;
      return [select.value, [...select.options].map((option) => option.text)];
    };
    expect(options("Quality")).toEqual([
      "great",
      [
        "Standard (everyday use) 📱",
        "High (social sharing) 📸",
        "Ultra (professional keeps) 🎥",
      ],
    ]);
    expect(options("Size (width and height)")).toEqual([
      "reduced",
      ["Same as original", "Reduce slightly to save space"],
    ]);
    expect(options("Speed")).toEqual([
      "super-fast",
      ["Fast (balanced) ⚡", "Super-fast (quick) 🚀", "Ultra-fast (more space) 🏎️"],
    ]);
    const note = "Note: If a file can't be compressed any further, it will be simply copied";
    expect(screen.getByText(note)).toBeTruthy();

    fireEvent.mouseEnter(screen.getByLabelText("Speed help").parentElement as HTMLElement);
    expect(screen.getByRole("tooltip").textContent).toBe(
      "Faster the compression, more space it takes for same quality",
    );
    fireEvent.mouseLeave(screen.getByLabelText("Speed help").parentElement as HTMLElement);
    expect(screen.queryByRole("tooltip")).toBeNull();
  });

  it("lists the supported formats until its close button is pressed", async () => {
    fakeShell();
    await renderPanel();
    fireEvent.click(screen.getByTitle("Supported formats"));
    const dialog = screen.getByRole("dialog", { name: "Supported Formats" });
    expect(within(dialog).getAllByRole("listitem").map((pill) => pill.textContent)).toEqual([
      ".jpg",
      ".jpeg",
      ".png",
      ".webp",
      ".mp4",
      ".avi",
      ".mov",
      ".mpg",
      ".mpeg",
      ".mkv",
      ".webm",
    ]);
    fireEvent.click(dialog.parentElement as HTMLElement);
    expect(screen.getByRole("dialog", { name: "Supported Formats" })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
