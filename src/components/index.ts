export { Button, type ButtonProps } from "./Button";
export { Card, CardContent, CardHeader, CardTitle } from "./Card";
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
export { Logo } from "./Logo";
export { PopupProvider, usePopup, type PopupOptions } from "./PopupProvider";
export { ProgressBar } from "./ProgressBar";
export { TextInput } from "./TextInput";
