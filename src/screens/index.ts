export { CompressingScreen } from "./compressing/CompressingScreen";
export { DashboardScreen } from "./dashboard/DashboardScreen";
export { ResultsScreen } from "./results/ResultsScreen";
export { ScanningScreen } from "./scanning/ScanningScreen";
export { ScanResultsScreen } from "./scanResults/ScanResultsScreen";
export { WelcomeScreen } from "./welcome/WelcomeScreen";
