import { describe, expect, it } from 'vitest';
import { selectLabelAthletes, type LabelOptions } from './label-selection';

type Row = {
  id: number;
  team_id: number | null;
  team_name: string | null;
  first_name: string;
  last_name: string;
  gender: 'M' | 'F' | 'X' | null;
  age_category: string | null;
};

const BETA = { team_id: 1, team_name: 'Beta' };
const ALPHA = { team_id: 2, team_name: 'Alpha' };
const LAST = { team_id: 3, team_name: 'ZZZ Athletics' };
const NONE = { team_id: null, team_name: null };

// Load order is the database's (last name, then first name, byte order); Beta was created first.
const athletes: Row[] = [
  { id: 1, ...BETA, first_name: 'Ama', last_name: 'Adams', gender: 'F', age_category: 'U11' },
  { id: 2, ...NONE, first_name: 'Nia', last_name: 'Botha', gender: 'F', age_category: 'U13' },
  { id: 3, ...ALPHA, first_name: 'Zac', last_name: 'Cole', gender: 'M', age_category: 'U11' },
  { id: 4, ...LAST, first_name: 'Lia', last_name: 'Dube', gender: 'F', age_category: 'U15' },
  { id: 5, ...ALPHA, first_name: 'Ann', last_name: 'Cole', gender: 'F', age_category: 'U13' },
  { id: 6, ...BETA, first_name: 'Eve', last_name: 'éclair', gender: 'F', age_category: 'U13' },
  { id: 7, ...BETA, first_name: 'Kim', last_name: 'Fox', gender: 'X', age_category: 'U11' },
];

const races = [
  { id: 10, gender_filter: 'F', age_filter: 'U11, U13' },
  { id: 11, gender_filter: null, age_filter: null },
  { id: 12, gender_filter: 'M', age_filter: null },
];

const ALL: LabelOptions = { sortOrder: 'team', teamId: null, athleteId: null, raceId: null };
const ids = (options: Partial<LabelOptions>) => selectLabelAthletes(athletes, races, { ...ALL, ...options }).map((a) => a.id);

describe('selectLabelAthletes', () => {
  it.each<[string, Partial<LabelOptions>, number[]]>([
    // Alpha before Beta although Beta came first; no team ("zzz") before ZZZ Athletics, after the rest.
    ['by team: team name, then last name', {}, [3, 5, 1, 6, 7, 2, 4]],
    // é sorts with e (locale-aware), not after z; equal last names fall back to the first name.
    ['alphabetical: last name, then first name', { sortOrder: 'alpha' }, [1, 2, 5, 3, 4, 6, 7]],
    ['a team keeps only its athletes', { teamId: 1 }, [1, 6, 7]],
    // The space after the comma in the stored filter does not matter; entries play no part.
    ['a race keeps the athletes its filters admit', { raceId: 10 }, [5, 1, 6, 2]],
    ['a race without filters keeps everyone', { raceId: 11, sortOrder: 'alpha' }, [1, 2, 5, 3, 4, 6, 7]],
    ['team and race together', { teamId: 2, raceId: 12 }, [3]],
    ['a single athlete wins over both filters', { athleteId: 4, teamId: 1, raceId: 12 }, [4]],
    ['a team without athletes selects nobody', { teamId: 99 }, []],
  ])('%s', (_, options, expected) => {
    expect(ids(options)).toEqual(expected);
  });

  it('keeps load order among athletes equal in every key', () => {
    const twins: Row[] = [
      { id: 1, ...ALPHA, first_name: 'Sam', last_name: 'Moyo', gender: 'M', age_category: 'U9' },
      { id: 2, ...ALPHA, first_name: 'Sam', last_name: 'Moyo', gender: 'M', age_category: 'U9' },
      { id: 3, ...ALPHA, first_name: 'Abe', last_name: 'Moyo', gender: 'M', age_category: 'U9' },
    ];
    expect(selectLabelAthletes(twins, [], ALL).map((a) => a.id)).toEqual([1, 2, 3]);
    expect(selectLabelAthletes(twins, [], { ...ALL, sortOrder: 'alpha' }).map((a) => a.id)).toEqual([3, 1, 2]);
  });

  it('does not reorder the list it is given', () => {
    const before = athletes.map((a) => a.id);
    ids({ sortOrder: 'alpha' });
    expect(athletes.map((a) => a.id)).toEqual(before);
  });
});
