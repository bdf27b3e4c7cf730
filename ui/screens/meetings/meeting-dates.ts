type CalendarDate = { year: number; month: number; day: number };

/** A meeting date as YYYY-MM-DD or DD/MM/YYYY; null when empty or unreadable. */
function readMeetingDate(date: string | null | undefined): CalendarDate | null {
  if (!date) return null;
  const [year, month, day] = date.includes('-') ? date.split('-').map(Number) : date.split('/').map(Number).reverse();
  if (![year, month, day].every(Number.isInteger)) return null;
  return { year, month, day };
}

function dayNumber({ year, month, day }: CalendarDate): number {
  return year * 10_000 + month * 100 + day;
}

/** Newest first; meetings without a readable date last; equal dates keep their order. */
export function sortByMeetingDate<M extends { date: string | null }>(meetings: readonly M[]): M[] {
  const value = (meeting: M) => {
    const date = readMeetingDate(meeting.date);
    return date ? dayNumber(date) : 0;
  };
  return [...meetings].sort((a, b) => value(b) - value(a));
}

/** A meeting may be archived from the day after its date, by the local calendar. */
export function mayArchive(date: string | null | undefined, now: Date): boolean {
  const meetingDay = readMeetingDate(date);
  if (!meetingDay) return false;
  const today = { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
  return dayNumber(meetingDay) < dayNumber(today);
}

/** Today by the UTC clock, as YYYY-MM-DD. */
export function defaultMeetingDate(now: Date): string {
  return now.toISOString().slice(0, 10);
}
