const two = (n: number): string => String(n).padStart(2, '0');

/**
 * The en-ZA numeric date and time, for example "2025/03/14, 09:05:30". Assembled by hand rather
 * than through Intl: engines disagree on en-ZA's hour cycle (some print midnight as 24:00:00).
 */
export function formatPrintTimestamp(at: Date = new Date()): string {
  const date = `${at.getFullYear()}/${two(at.getMonth() + 1)}/${two(at.getDate())}`;
  const time = `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
  return `${date}, ${time}`;
}
