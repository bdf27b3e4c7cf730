/** A path inside one meeting: "/meeting/" followed by at least one digit. */
export function isMeetingPath(path: string): boolean {
  return /^\/meeting\/\d/.test(path);
}

/** The race that Capture and Results open when none has been picked: active, else pending, else the first. */
export function defaultActiveRace<R extends { status: string | null }>(races: readonly R[]): R | null {
  return races.find((race) => race.status === 'active') ?? races.find((race) => race.status === 'pending') ?? races[0] ?? null;
}
