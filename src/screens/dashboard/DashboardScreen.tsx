import { useState } from "react";
import { DashboardHeader, type SelectionType } from "./DashboardHeader";
import { FilesPanel } from "./files/FilesPanel";
import { FoldersPanel } from "./FoldersPanel";

/** Where every job starts; each mount begins on "files". */
export function DashboardScreen() {
  const [selection, setSelection] = useState<SelectionType>("files");
  return (
    <DashboardHeader selectionType={selection} onSelectionChange={setSelection}>
      {selection === "files" ? <FilesPanel /> : <FoldersPanel />}
    </DashboardHeader>
  );
}
