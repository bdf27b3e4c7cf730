/** First and last name, trimmed and lower-cased, as one key. */
function nameKey(first: string, last: string): string {
  return `${first.trim().toLowerCase()}|${last.trim().toLowerCase()}`;
}

/** What tells athletes apart on an import: names, team and, where both have one, date of birth. */
export interface AthleteIdentity {
  first_name: string;
  last_name: string;
  /** The team id, or the marker of a team the import will create. */
  team: number | string | null;
  dob: string | null;
}

/**
 * The athletes met so far. One is met again when names and team agree, and so do the dates of
 * birth where both have one: two Jack Murphys of two schools are two children.
 */
export class AthleteRegister {
  readonly #births = new Map<string, string[]>();

  static #key(athlete: AthleteIdentity): string {
    return `${nameKey(athlete.first_name, athlete.last_name)}|${String(athlete.team)}`;
  }

  has(athlete: AthleteIdentity): boolean {
    const dob = athlete.dob?.trim() ?? '';
    return this.#births.get(AthleteRegister.#key(athlete))?.some((known) => known === '' || dob === '' || known === dob) ?? false;
  }

  add(athlete: AthleteIdentity): void {
    const key = AthleteRegister.#key(athlete);
    this.#births.set(key, [...(this.#births.get(key) ?? []), athlete.dob?.trim() ?? '']);
  }
}
