import { motion } from "motion/react";
import { useNavigate } from "react-router";
import { Path, type NavigationState } from "../../app/navigation";
import { Logo } from "../../components/Logo";
import { riseIn } from "../shared/motion";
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
      <motion.h2 className="mb-8 text-center text-2xl font-bold" {...riseIn(0.2)}>
        Select folder with images and videos
      </motion.h2>
      <motion.div className="w-full max-w-md" {...riseIn(0.3)}>
        <FolderPicker onSelect={scan} />
      </motion.div>
    </div>
  );
}
