import { Image, Video, X } from "lucide-react";
import { createPortal } from "react-dom";
import { classNames } from "../../../lib/classNames";
import { imageExtensions, videoExtensions } from "../../../lib/extensions";

const SECTIONS = [
  {
    title: "Image",
    Icon: Image,
    tint: "text-blue-600",
    extensions: imageExtensions,
    pill: "bg-blue-50 text-blue-700",
  },
  {
    title: "Video",
    Icon: Video,
    tint: "text-purple-600",
    extensions: videoExtensions,
    pill: "bg-purple-50 text-purple-700",
  },
] as const;

/** The extensions the panel takes; only the close button closes it. */
export function SupportedFormatsDialog({ onClose }: { onClose: () => void }) {
  return createPortal(
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50">
      <div
        role="dialog"
        aria-label="Supported Formats"
        className="mx-4 w-full max-w-md rounded-lg bg-white p-6"
      >
        <div className="mb-4 flex items-center justify-between">
          <h2 className="text-lg font-semibold text-gray-900">Supported Formats</h2>
          <button
            type="button"
            aria-label="Close"
            onClick={onClose}
            className="rounded-full p-1 text-gray-500 hover:bg-gray-100"
          >
            <X size={18} />
          </button>
        </div>
        {SECTIONS.map(({ title, Icon, tint, extensions, pill }) => (
          <section key={title} className="mb-4 last:mb-0">
            <h3 className="mb-2 flex items-center gap-2 font-medium">
              <Icon size={18} className={tint} aria-hidden="true" />
              {title}
            </h3>
            <ul className="flex flex-wrap gap-2">
              {extensions.map((extension) => (
                <li
                  key={extension}
                  className={classNames("rounded-full px-3 py-1 text-sm font-medium", pill)}
                >
                  .{extension}
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </div>,
    document.body,
  );
}
