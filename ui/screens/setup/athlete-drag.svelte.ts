import type { AthleteListRow } from '../../database';

/** Where the floating label sits relative to the pointer. */
const LABEL_OFFSET = { x: 12, y: -16 };

/** The id of the first team entry, in display order, whose box holds the point, edges included. */
function teamAt(x: number, y: number): number | null {
  for (const entry of document.querySelectorAll<HTMLElement>('[data-team-id]')) {
    const box = entry.getBoundingClientRect();
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) return Number(entry.dataset.teamId);
  }
  return null;
}

/**
 * Dragging an athlete onto a team with pointer events, so that it works the same in every web
 * view; the toolkit's own drag and drop is not used.
 */
export class AthleteDrag {
  athlete = $state<AthleteListRow | null>(null);
  targetTeamId = $state<number | null>(null);
  moved = $state(false);
  labelX = $state(0);
  labelY = $state(0);

  readonly #onDrop: (athlete: AthleteListRow, teamId: number) => void;

  constructor(onDrop: (athlete: AthleteListRow, teamId: number) => void) {
    this.#onDrop = onDrop;
  }

  start(event: PointerEvent, athlete: AthleteListRow): void {
    if (event.button !== 0) return;
    event.preventDefault();
    this.athlete = athlete;
    this.targetTeamId = null;
    this.moved = false;
    this.#place(event);
    window.addEventListener('pointermove', this.#move);
    window.addEventListener('pointerup', this.#release);
  }

  #place(event: PointerEvent): void {
    this.labelX = event.clientX + LABEL_OFFSET.x;
    this.labelY = event.clientY + LABEL_OFFSET.y;
  }

  readonly #move = (event: PointerEvent): void => {
    if (!this.athlete) return;
    this.moved = true;
    this.#place(event);
    this.targetTeamId = teamAt(event.clientX, event.clientY);
  };

  readonly #release = (): void => {
    window.removeEventListener('pointermove', this.#move);
    window.removeEventListener('pointerup', this.#release);
    const athlete = this.athlete;
    const target = this.targetTeamId;
    this.athlete = null;
    this.targetTeamId = null;
    this.moved = false;
    if (athlete && target !== null) this.#onDrop(athlete, target);
  };

  /** Leaving the page in the middle of a drag. */
  stop(): void {
    window.removeEventListener('pointermove', this.#move);
    window.removeEventListener('pointerup', this.#release);
    this.athlete = null;
  }
}
