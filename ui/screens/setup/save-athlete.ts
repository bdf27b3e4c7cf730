import {
  allocateAthlete,
  createAthlete,
  deallocateAthleteFromMeeting,
  findMatchingRace,
  updateAthlete,
  type AthleteInput,
  type AthleteRow,
  type RaceListRow,
} from '../../database';
import { toastSuccess, toastWarn } from '../../frame/toasts';
import type { AthleteFieldValues } from '../forms/AthleteFields.svelte';

export interface AthleteFormValues extends AthleteFieldValues {
  race_id: number | '';
}

export interface AthleteSave {
  meetingId: number;
  /** The athlete being edited, as the form was filled from it; null when adding. */
  editing: AthleteRow | null;
  form: AthleteFormValues;
  races: readonly RaceListRow[];
  autoOnSave: boolean;
}

/**
 * Stores the athlete, then sets its one entry: the chosen race, or the single matching race when
 * the meeting allocates on save. Rejects at the first failing step; the steps before it stay done.
 */
export async function saveAthlete({ meetingId, editing, form, races, autoOnSave }: AthleteSave): Promise<number> {
  const record: AthleteInput = {
    first_name: form.first_name,
    last_name: form.last_name,
    dob: form.dob,
    gender: form.gender,
    age_category: form.age_category,
    team_id: form.team_id === '' ? null : form.team_id,
    bib_number: form.bib_number === '' ? null : form.bib_number,
  };
  let id: number;
  if (editing !== null) {
    await updateAthlete(editing.id, record, editing);
    toastSuccess('Athlete updated');
    id = editing.id;
  } else {
    id = await createAthlete(meetingId, record);
    toastSuccess('Athlete added');
  }
  await deallocateAthleteFromMeeting(meetingId, id);
  if (form.race_id !== '') {
    await allocateAthlete(form.race_id, id);
  } else if (autoOnSave) {
    const match = findMatchingRace({ gender: form.gender || null, age_category: form.age_category || null }, races);
    if (match?.race) await allocateAthlete(match.race.id, id);
    else if (match?.ambiguous) toastWarn('Multiple races match — please allocate manually');
  }
  return id;
}
