import { render, screen } from "@testing-library/react";
import { BrowserRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "./AppRoot";
import { Path, routeTable, type NavigationState } from "./routes";

/** Opens the page at the path, with the navigation state the router would have stored. */
function renderAt(path: string, state?: NavigationState) {
  const historyState = state === undefined ? null : { usr: state, key: "test", idx: 0 };
  window.history.replaceState(historyState, "", path);
  return render(
    <BrowserRouter>
      <AppRoot />
    </BrowserRouter>,
  );
}

function dispatch(target: EventTarget, event: Event): Event {
  target.dispatchEvent(event);
  return event;
}

const keyPress = () => new KeyboardEvent("keydown", { key: "a", bubbles: true, cancelable: true });

describe("input suppression", () => {
  let button: HTMLButtonElement;
  let input: HTMLInputElement;
  let textArea: HTMLTextAreaElement;

  beforeEach(() => {
    button = document.body.appendChild(document.createElement("button"));
    input = document.body.appendChild(document.createElement("input"));
    textArea = document.body.appendChild(document.createElement("textarea"));
  });
  afterEach(() => {
    button.remove();
    input.remove();
    textArea.remove();
  });

  it("cancels keys outside text fields and lets them act inside", () => {
    renderAt("/");
    expect(dispatch(button, keyPress()).defaultPrevented).toBe(true);
    expect(dispatch(document.body, keyPress()).defaultPrevented).toBe(true);
    expect(dispatch(input, keyPress()).defaultPrevented).toBe(false);
    expect(dispatch(textArea, keyPress()).defaultPrevented).toBe(false);
  });

  it("cancels the context menu everywhere, inside text fields too", () => {
    renderAt("/");
    for (const target of [button, input]) {
      const menu = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      expect(dispatch(target, menu).defaultPrevented).toBe(true);
    }
  });

  it.each(["dragenter", "dragover", "drop"])("cancels and stops page-level %s", (name) => {
    renderAt("/");
    const event = new Event(name, { bubbles: true, cancelable: true });
    const stop = vi.spyOn(event, "stopPropagation");
    expect(dispatch(button, event).defaultPrevented).toBe(true);
    expect(stop).toHaveBeenCalled();
  });

  it("removes its listeners when unmounted", () => {
    renderAt("/").unmount();
    expect(dispatch(button, keyPress()).defaultPrevented).toBe(false);
    const menu = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    expect(dispatch(button, menu).defaultPrevented).toBe(false);
  });
});

// What each screen needs to stay on its path rather than go back to the dashboard.
const screenStates: Record<string, NavigationState> = {
  [Path.scanning]: { folderPath: "/photos" },
  [Path.scanResults]: {
    stats: {
      image_count: 1,
      video_count: 0,
      total_image_size: 10,
      total_video_size: 0,
      compressed_image_count: 0,
      compressed_video_count: 0,
    },
  },
  [Path.compressing]: { type: "files" },
  [Path.results]: {
    results: {
      compressed_folder: "/photos_compressed",
      original_size: 10,
      compressed_size: 5,
      compressed_images: 1,
      compressed_videos: 0,
      copied_files: 0,
      copied_files_size: 0,
      failed_files: [],
      time_taken: 1,
      stopped_manually: false,
      video_audio_diagnostics: [],
    },
  },
};

describe("routes", () => {
  it.each(["/index.html", "/nope", "/Dashboard", "/dashboard/", "/results/extra"])(
    "replaces %s by / without keeping a history entry",
    async (path) => {
      window.history.pushState(null, "", "/before");
      const entries = window.history.length;
      renderAt(path);
      expect(await screen.findByRole("heading", { name: "Pelquin" })).toBeTruthy();
      expect(window.location.pathname).toBe("/");
      expect(window.history.length).toBe(entries);
    },
  );

  it.each(routeTable.map((route) => [route.path, route.public] as const))(
    "%s shows the footer unless public",
    (path, isPublic) => {
      renderAt(path, screenStates[path]);
      expect(window.location.pathname).toBe(path);
      const link = screen.queryByRole("link", { name: "Facing issues? Report Here" });
      expect(link === null).toBe(isPublic);
    },
  );

  it("the footer link opens a mail in a new window", () => {
    renderAt(Path.dashboard);
    const link = screen.getByRole("link", { name: "Facing issues? Report Here" });
    expect(link.getAttribute("href")?.startsWith("mailto:")).toBe(true);
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    expect(screen.getByText("Report Here").className).toContain("underline");
  });

  it("only the welcome path is public", () => {
    expect(routeTable.filter((route) => route.public).map((route) => route.path)).toEqual(["/"]);
    expect(routeTable.map((route) => route.path)).toEqual([
      "/",
      "/dashboard",
      "/scanning",
      "/scan-results",
      "/compressing",
      "/results",
    ]);
  });
});
