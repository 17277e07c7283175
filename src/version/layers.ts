// Stacking of the version dialogs: the notice shares the dialogs' layer, the block covers it.
export const NOTICE_LAYER = 50;
export const BLOCK_LAYER = 100;
