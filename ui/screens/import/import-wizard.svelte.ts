import { BIB_OUT_OF_RANGE, calcAgeCategory, createAthlete, isBibInRange, type RaceListRow } from '../../database';
import { toastError, toastSuccess, toastWarn } from '../../frame/toasts';
import { errorText } from '../../platform/invoke';
import { reportPendingWork } from '../../platform/pending-work';
import type { AthleteFieldValues } from '../forms/AthleteFields.svelte';
import { autoMapColumns, emptyMapping, type ColumnMapping } from './column-mapping';
import { chooseImportFile } from './import-file';
import { buildImportPreview, meetingAthletes, NEW_TEAM, type ImportPreview, type ImportTeam, type MeetingAthlete } from './import-preview';
import { parseDelimited, type ParsedSource } from './parse-delimited';
import { runImport, type ImportProgress, type ImportResult } from './run-import';
import { teamCodeFromName } from '../../domain/team-code';

export type WizardTab = 'file' | 'paste' | 'manual';

// Redrawing the button for every row would cost the page more than storing the row.
const PROGRESS_INTERVAL_MS = 250;
export type WizardStep = 'input' | 'map' | 'team' | 'preview' | 'done';

/** What the page hands the wizard; read at the moment each is needed. */
export interface WizardInputs {
  meetingId: number;
  meetingDate: string | null;
  defaultTeamId: number | null;
  races: readonly RaceListRow[];
  autoAllocateOnImport: boolean;
  onImported: () => void;
}

/** The import wizard's steps and everything they hold. */
export class ImportWizard {
  tab = $state<WizardTab>('file');
  step = $state<WizardStep>('input');
  // Replaced whole, never changed in place: thousands of rows need no deep reactivity.
  source = $state.raw<ParsedSource>({ headers: [], rows: [] });
  fileName = $state('');
  /** Characters of the chosen file that did not decode. */
  unreadable = $state(0);
  pasteText = $state('');
  mapping = $state<ColumnMapping>(emptyMapping());
  // Replaced as a whole, never changed in place: no need to watch each of its rows.
  preview = $state.raw<ImportPreview | null>(null);
  result = $state<ImportResult | null>(null);
  importing = $state(false);
  progress = $state<ImportProgress | null>(null);
  #progressShownAt = 0;

  teamMode = $state<'existing' | 'new'>('existing');
  teamId = $state<number | ''>('');
  newTeamName = $state('');
  newTeamCode = $state('');
  /** Once the user types a code of their own, the name no longer writes it. */
  newTeamCodeTyped = $state(false);

  /** The meeting's teams as the wizard opened, and the teams its imports created since. */
  teams = $state<ImportTeam[]>([]);
  manual = $state<AthleteFieldValues>(emptyManual(''));
  saving = $state(false);

  readonly teamMapped = $derived(this.mapping.team !== null);
  /** Whether any header of the first line names a field: else that line may not be a header at all. */
  readonly headerRecognised = $derived(Object.values(autoMapColumns(this.source.headers)).some((column) => column !== null));
  readonly #inputs: () => WizardInputs;

  constructor(inputs: () => WizardInputs, teams: readonly ImportTeam[]) {
    this.#inputs = inputs;
    this.teams = teams.map(({ id, name, short_code }) => ({ id, name, short_code }));
    const defaultTeam = inputs().defaultTeamId ?? '';
    this.teamId = defaultTeam;
    this.manual = emptyManual(defaultTeam);
  }

  /** Back to an empty source step; the tab, the manual form and the team list stay. */
  clear(): void {
    this.step = 'input';
    this.source = { headers: [], rows: [] };
    this.pasteText = '';
    this.mapping = emptyMapping();
    this.preview = null;
    this.result = null;
    this.fileName = '';
    this.unreadable = 0;
    this.teamMode = 'existing';
    this.teamId = this.#inputs().defaultTeamId ?? '';
    this.newTeamName = '';
    this.newTeamCode = '';
    this.newTeamCodeTyped = false;
  }

  selectTab(tab: WizardTab): void {
    this.tab = tab;
    this.step = 'input';
  }

  #accept(source: ParsedSource, fileName: string, unreadable: number): void {
    this.source = source;
    this.fileName = fileName;
    this.unreadable = unreadable;
    this.mapping = autoMapColumns(source.headers);
    this.step = 'map';
  }

  async chooseFile(): Promise<void> {
    let chosen;
    try {
      chosen = await chooseImportFile();
    } catch (error) {
      toastError(`Could not read file: ${errorText(error)}`);
      return;
    }
    if (!chosen) return;
    const source = parseDelimited(chosen.text);
    if (source.headers.length === 0) {
      toastWarn('Could not parse file — check it has a header row');
      return;
    }
    this.#accept(source, chosen.name, chosen.unreadable);
  }

  nextFromPaste(): void {
    if (this.pasteText.trim() === '') {
      toastWarn('Nothing pasted yet');
      return;
    }
    const source = parseDelimited(this.pasteText);
    if (source.headers.length === 0) {
      toastWarn('Could not parse — include a header row');
      return;
    }
    this.#accept(source, '', 0);
  }

  async #buildPreview(choice: number | typeof NEW_TEAM | null): Promise<void> {
    const inputs = this.#inputs();
    let athletes: MeetingAthlete[];
    try {
      athletes = await meetingAthletes(inputs.meetingId);
    } catch (error) {
      toastError(`Load error: ${errorText(error)}`);
      return;
    }
    this.preview = buildImportPreview(this.source, this.mapping, choice, {
      meetingDate: inputs.meetingDate,
      teams: this.teams,
      newTeamName: this.newTeamName,
      meetingAthletes: athletes,
    });
    this.step = 'preview';
  }

  async nextFromMapping(): Promise<void> {
    if (this.mapping.first_name === null || this.mapping.last_name === null) {
      toastWarn('Map at least First Name and Last Name');
      return;
    }
    if (this.teamMapped) await this.#buildPreview(null);
    else this.step = 'team';
  }

  newTeamNameChanged(): void {
    if (!this.newTeamCodeTyped) this.newTeamCode = teamCodeFromName(this.newTeamName);
  }

  newTeamCodeChanged(): void {
    this.newTeamCodeTyped = this.newTeamCode !== '';
  }

  async previewFromTeam(): Promise<void> {
    if (this.teamMode === 'existing') {
      if (this.teamId === '') {
        toastWarn('Please select a team');
        return;
      }
      await this.#buildPreview(this.teamId);
      return;
    }
    if (this.newTeamName.trim() === '' || this.newTeamCode.trim() === '') {
      toastWarn('Enter a team name and short code');
      return;
    }
    await this.#buildPreview(NEW_TEAM);
  }

  back(): void {
    if (this.step === 'map') this.clear();
    else if (this.step === 'team') this.step = 'map';
    else if (this.step === 'preview') this.step = this.teamMapped ? 'map' : 'team';
  }

  async runImport(): Promise<void> {
    if (!this.preview) return;
    const inputs = this.#inputs();
    this.importing = true;
    this.progress = null;
    const unreport = reportPendingWork(() =>
      this.progress ? `An import is running (${this.progress.done} of ${this.progress.total} athletes stored)` : 'An import is running',
    );
    try {
      const result = await runImport({
        meetingId: inputs.meetingId,
        rows: this.preview.rows,
        newTeam: !this.teamMapped && this.teamMode === 'new' ? { name: this.newTeamName, short_code: this.newTeamCode } : null,
        teams: this.teams,
        newTeamCodes: this.preview.newTeamCodes,
        races: inputs.races,
        autoAllocateOnImport: inputs.autoAllocateOnImport,
        onProgress: (progress) => this.#showProgress(progress),
      });
      if (result) {
        this.result = result;
        this.step = 'done';
        inputs.onImported();
      }
    } finally {
      unreport();
      this.importing = false;
      this.progress = null;
    }
  }

  #showProgress(progress: ImportProgress): void {
    const now = performance.now();
    if (this.progress && progress.done < progress.total && now - this.#progressShownAt < PROGRESS_INTERVAL_MS) return;
    this.#progressShownAt = now;
    this.progress = progress;
  }

  async addManual(): Promise<void> {
    const form = this.manual;
    if (form.first_name.trim() === '' || form.last_name.trim() === '') {
      toastWarn('First and last name required');
      return;
    }
    if (form.team_id === '') {
      toastWarn('Please select a team');
      return;
    }
    const bib = typeof form.bib_number === 'number' ? form.bib_number : null;
    if (bib !== null && !isBibInRange(bib)) {
      toastWarn(BIB_OUT_OF_RANGE);
      return;
    }
    const inputs = this.#inputs();
    this.saving = true;
    try {
      await createAthlete(inputs.meetingId, {
        first_name: form.first_name,
        last_name: form.last_name,
        dob: form.dob || null,
        gender: form.gender || null,
        age_category: form.age_category || null,
        bib_number: bib,
        team_id: Number(form.team_id),
      });
      toastSuccess(`${form.first_name} ${form.last_name} added`);
      this.manual = emptyManual(form.team_id);
      inputs.onImported();
    } catch (error) {
      toastError(`Error: ${errorText(error)}`);
    } finally {
      this.saving = false;
    }
  }

  manualDobChanged(): void {
    const meetingDate = this.#inputs().meetingDate;
    if (this.manual.dob && meetingDate) this.manual.age_category = calcAgeCategory(this.manual.dob, meetingDate) ?? '';
  }
}

function emptyManual(teamId: number | ''): AthleteFieldValues {
  return { first_name: '', last_name: '', dob: '', gender: 'M', age_category: '', bib_number: '', team_id: teamId };
}
