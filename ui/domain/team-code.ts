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
