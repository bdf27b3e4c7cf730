/** The longest side a stored logo keeps: more than any screen or printout shows of it. */
export const LOGO_MAX_SIDE = 512;
/** A file up to this size is stored as it is when its sides fit too. */
export const LOGO_MAX_BYTES = 256 * 1024;

/**
 * The size a logo of `width` × `height` is stored at: as it is when it fits within LOGO_MAX_SIDE
 * on both sides, else scaled down to fit, keeping its proportions (never below one pixel).
 */
export function logoSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, LOGO_MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}
