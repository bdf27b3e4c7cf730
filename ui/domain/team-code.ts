/** A short code's length, in characters rather than UTF-16 units, so no character is split. */
export const TEAM_CODE_LENGTH = 6;

/** The code cut to its first six characters. */
export function clipTeamCode(code: string): string {
  return Array.from(code).slice(0, TEAM_CODE_LENGTH).join('');
}

/** The short code a team gets from its name: no white space, upper case, at most six characters. */
export function teamCodeFromName(name: string): string {
  return clipTeamCode(name.replace(/\s/g, '').toUpperCase());
}

/** Two spellings of a team name that differ only in capitals or blanks name one team. */
export function teamNameKey(name: string): string {
  return name.trim().replace(/\s+/g, ' ').toLowerCase();
}

/**
 * The code a new team gets: the one made from its name, unless that is `taken` (in any case); then the lowest number from 2 that is free, put in place of the code's last characters
 * so that it stays six characters at most: STMARY, STMAR2 … STMAR9, STMA10 …
 */
export function freeTeamCode(name: string, taken: ReadonlySet<string>): string {
  const own = teamCodeFromName(name);
  const upper = new Set([...taken].map((code) => code.toUpperCase()));
  const isFree = (code: string) => !upper.has(code.toUpperCase());
  if (own !== '' && isFree(own)) return own;
  for (let n = 2; ; n += 1) {
    const suffix = String(n);
    const code =
      Array.from(own)
        .slice(0, TEAM_CODE_LENGTH - suffix.length)
        .join('') + suffix;
    if (isFree(code)) return code;
  }
}
