export { isNewerVersion, isOlderVersion } from "./compare";
export { UpdateChecker } from "./UpdateChecker";
export { UpdateNotice } from "./UpdateNotice";
export { VersionBlockDialog } from "./VersionBlockDialog";
export { VersionGate } from "./VersionGate";
export { VersionTracker } from "./VersionTracker";
