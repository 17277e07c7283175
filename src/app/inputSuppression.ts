// Window-wide listeners that keep stray input from acting on the page: keys
// work only in text fields, no context menu, and a dropped file never makes
// the view open it (dropped files arrive through the shell's own events).

function cancelKeyOutsideTextFields(event: KeyboardEvent): void {
  const target = event.target;
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return;
  event.preventDefault();
}

function cancelContextMenu(event: Event): void {
  event.preventDefault();
}

function cancelDrag(event: Event): void {
  event.preventDefault();
  event.stopPropagation();
}

const DRAG_EVENTS = ["dragenter", "dragover", "drop"] as const;

/** Installs the listeners on the window; the returned function removes them. */
export function installInputSuppression(target: Window = window): () => void {
  target.addEventListener("keydown", cancelKeyOutsideTextFields);
  target.addEventListener("contextmenu", cancelContextMenu);
  for (const name of DRAG_EVENTS) target.addEventListener(name, cancelDrag);
  return () => {
    target.removeEventListener("keydown", cancelKeyOutsideTextFields);
    target.removeEventListener("contextmenu", cancelContextMenu);
    for (const name of DRAG_EVENTS) target.removeEventListener(name, cancelDrag);
  };
}
