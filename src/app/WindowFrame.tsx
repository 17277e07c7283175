import type { ReactNode } from "react";

export function WindowFrame({ children }: { children: ReactNode }) {
  return (
    <div className="window-frame">
      <div className="window-content">{children}</div>
    </div>
  );
}
