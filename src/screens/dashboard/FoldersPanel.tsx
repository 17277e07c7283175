import { useNavigate } from "react-router";
import { Path, type NavigationState } from "../../app/navigation";
import { Logo } from "../../components/Logo";
import { riseIn } from "../shared/entrance";
import { FolderPicker } from "./FolderPicker";

export function FoldersPanel() {
  const navigate = useNavigate();
  const scan = (folderPath: string) => {
    const state: NavigationState = { folderPath };
    navigate(Path.scanning, { state });
  };

  return (
    <div className="flex h-full flex-col items-center justify-center-safe">
      <Logo />
      <h2 {...riseIn(0.2, "mb-8 text-center text-2xl font-bold")}>
        Select folder with images and videos
      </h2>
      <div {...riseIn(0.3, "w-full max-w-md")}>
        <FolderPicker onSelect={scan} />
      </div>
    </div>
  );
}
