import { Button } from "./Button";

export interface ConfirmDialogProps {
  open: boolean;
  title?: string;
  message: string;
  positiveLabel?: string;
  negativeLabel?: string;
  onPositive?: () => void;
  /** Without it the dialog has only the positive button. */
  onNegative?: () => void;
  /** Runs after either button's own handler. */
  onClose?: () => void;
  loading?: boolean;
}

/** A modal message with one or two buttons; a click outside the box does nothing. */
export function ConfirmDialog({
  open,
  title,
  message,
  positiveLabel = "OK",
  negativeLabel = "Cancel",
  onPositive,
  onNegative,
  onClose,
  loading = false,
}: ConfirmDialogProps) {
  if (!open) return null;

  const negative = () => {
    onNegative?.();
    onClose?.();
  };
  const positive = () => {
    onPositive?.();
    onClose?.();
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title ?? message}
        className="w-full max-w-md animate-pop-in rounded-lg bg-white p-6 shadow-xl"
      >
        {title && <h2 className="mb-3 text-xl font-bold">{title}</h2>}
        <p className="mb-5 text-gray-700">{message}</p>
        <div className="flex justify-end gap-3">
          {onNegative && (
            <Button variant="ghost" onClick={negative} disabled={loading}>
              {negativeLabel}
            </Button>
          )}
          <Button variant="accent" onClick={positive} disabled={loading}>
            {positiveLabel}
          </Button>
        </div>
      </div>
    </div>
  );
}
