import type { ReactNode } from "react";
import { settings } from "../settings";

/**
 * The frame of every screen but the welcome screen: the screen above, scrolling where it does not
 * fit, the support link below.
 */
export function AppLayout({ children }: { children: ReactNode }) {
  return (
    <>
      <div className="fixed inset-x-0 top-0 bottom-12 flex flex-col overflow-y-auto">
        {children}
      </div>
      <footer className="fixed inset-x-0 bottom-0 flex justify-center py-4">
        <a
          href={`mailto:${settings.supportEmail}`}
          target="_blank"
          rel="noopener noreferrer"
          className="text-xs text-gray-500 transition-colors hover:text-accent/80"
        >
          Facing issues? <span className="underline">Report Here</span>
        </a>
      </footer>
    </>
  );
}
