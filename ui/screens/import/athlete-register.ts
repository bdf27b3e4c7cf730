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
export class AthleteRegister<T extends AthleteIdentity = AthleteIdentity> {
  readonly #met = new Map<string, T[]>();

  static #key(athlete: AthleteIdentity): string {
    return `${nameKey(athlete.first_name, athlete.last_name)}|${String(athlete.team)}`;
  }

  /** The athlete met before that `athlete` is, if any. */
  find(athlete: AthleteIdentity): T | undefined {
    const dob = athlete.dob?.trim() ?? '';
    return this.#met.get(AthleteRegister.#key(athlete))?.find((known) => {
      const knownDob = known.dob?.trim() ?? '';
      return knownDob === '' || dob === '' || knownDob === dob;
    });
  }

  has(athlete: AthleteIdentity): boolean {
    return this.find(athlete) !== undefined;
  }

  add(athlete: T): void {
    const key = AthleteRegister.#key(athlete);
    this.#met.set(key, [...(this.#met.get(key) ?? []), athlete]);
  }

  clear(): void {
    this.#met.clear();
  }
}
