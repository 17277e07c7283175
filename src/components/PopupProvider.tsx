import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";

/** A popup is a ConfirmDialog; its own onClose is replaced by the one that removes it. */
export type PopupOptions = Omit<ConfirmDialogProps, "open">;

interface PopupOperations {
  showPopup(options: PopupOptions): void;
  hidePopup(): void;
}

interface Popup {
  key: number;
  options: PopupOptions;
}

const PopupContext = createContext<PopupOperations | null>(null);

/** Holds at most one popup; the newest shown wins. */
export function PopupProvider({ children }: { children: ReactNode }) {
  const [popup, setPopup] = useState<Popup | null>(null);

  const hidePopup = useCallback(() => setPopup(null), []);
  const showPopup = useCallback(
    (options: PopupOptions) => setPopup((previous) => ({ key: (previous?.key ?? 0) + 1, options })),
    [],
  );
  const operations = useMemo(() => ({ showPopup, hidePopup }), [showPopup, hidePopup]);

  return (
    <PopupContext.Provider value={operations}>
      {children}
      {popup && <ConfirmDialog key={popup.key} {...popup.options} open onClose={hidePopup} />}
    </PopupContext.Provider>
  );
}

export function usePopup(): PopupOperations {
  const operations = useContext(PopupContext);
  if (operations === null) throw new Error("usePopup must be used within a PopupProvider");
  return operations;
}
