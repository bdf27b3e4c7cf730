import { getDb } from './db';
import { getSetting, setSetting } from './settings';

export interface LabelSpec {
  label_width_mm: number;
  label_height_mm: number;
  label_cols: number;
  label_rows: number;
  label_margin_top_mm: number;
  label_margin_bottom_mm: number;
  label_margin_left_mm: number;
  label_margin_right_mm: number;
  label_gap_h_mm: number;
  label_gap_v_mm: number;
}

export type LabelSpecField = keyof LabelSpec;

export const DEFAULT_LABEL_SPEC: Readonly<LabelSpec> = Object.freeze({
  label_width_mm: 96,
  label_height_mm: 50,
  label_cols: 2,
  label_rows: 5,
  label_margin_top_mm: 15,
  label_margin_bottom_mm: 15,
  label_margin_left_mm: 10,
  label_margin_right_mm: 10,
  label_gap_h_mm: 5,
  label_gap_v_mm: 5,
});

/** The order in which the fields are read, written and shown. */
export const LABEL_SPEC_FIELDS = Object.keys(DEFAULT_LABEL_SPEC) as readonly LabelSpecField[];

const globalKey = (field: LabelSpecField): string => `label.${field}`;

/** A meeting row's label columns; NULL where the meeting follows the global value. */
type LabelSpecColumns = Partial<Record<LabelSpecField, number | null>>;

// A column holding a value is set, 0 included.
const overriddenFields = (meeting: LabelSpecColumns | undefined): LabelSpecField[] =>
  meeting ? LABEL_SPEC_FIELDS.filter((field) => meeting[field] !== null && meeting[field] !== undefined) : [];

/** Whether the meeting has its own label specification, whatever its values. */
export const hasMeetingLabelSpec = (meeting: LabelSpecColumns): boolean => overriddenFields(meeting).length > 0;

/** The global label specification, or a meeting's: every column it has set (0 included) wins over the global value. */
export async function getLabelSpec(meetingId?: number | null): Promise<LabelSpec> {
  const spec = { ...DEFAULT_LABEL_SPEC };
  for (const field of LABEL_SPEC_FIELDS) {
    spec[field] = (await getSetting<number>(globalKey(field), DEFAULT_LABEL_SPEC[field])) as number;
  }
  if (!meetingId) return spec;

  const db = await getDb();
  const [meeting] = await db.select<LabelSpecColumns>('SELECT * FROM meetings WHERE id = ?', [meetingId]);
  for (const field of overriddenFields(meeting)) spec[field] = meeting[field] as number;
  return spec;
}

/** Writes the fields the record has, one setting each; other keys of the record are not settings. */
export async function saveGlobalLabelSpec(spec: Partial<LabelSpec>): Promise<void> {
  for (const field of LABEL_SPEC_FIELDS) {
    if (field in spec) await setSetting(globalKey(field), spec[field]);
  }
}

const SET_MEETING_LABEL_COLUMNS = `UPDATE meetings SET ${LABEL_SPEC_FIELDS.map((field) => `${field} = ?`).join(', ')} WHERE id = ?`;

/** Sets all ten columns at once, so a field the record lacks is cleared. */
export async function saveMeetingLabelSpec(meetingId: number, spec: Partial<LabelSpec>): Promise<void> {
  const db = await getDb();
  await db.execute(SET_MEETING_LABEL_COLUMNS, [...LABEL_SPEC_FIELDS.map((field) => spec[field] ?? null), meetingId]);
}

/** The meeting follows the global label specification again. */
export async function clearMeetingLabelSpec(meetingId: number): Promise<void> {
  const db = await getDb();
  await db.execute(SET_MEETING_LABEL_COLUMNS, [...LABEL_SPEC_FIELDS.map(() => null), meetingId]);
}
