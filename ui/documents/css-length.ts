/** A label specification length for a style sheet; Number() keeps stray stored text out of the CSS. */
export const mm = (value: number): string => `${Number(value)}mm`;
