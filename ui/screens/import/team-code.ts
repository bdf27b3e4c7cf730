/** The short code a team gets from its name: no white space, upper case, at most six characters. */
export function teamCodeFromName(name: string): string {
  return name.replace(/\s/g, '').toUpperCase().slice(0, 6);
}
