/** A race's number on the programme: its sequence number, else its 1-based place in print order. */
export function programmeNumber(race: { sequence_order: number | null }, indexInPrintOrder: number): number {
  return race.sequence_order ?? indexInPrintOrder + 1;
}
