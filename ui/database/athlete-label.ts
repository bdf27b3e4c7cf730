// The columns of TeamLabel and AthleteLabel (types.ts), for a query that names the athlete `a`
// and joins TEAM_OF_ATHLETE.

export const TEAM_LABEL_COLUMNS = 't.name AS team_name, t.short_code AS team_code';

export const ATHLETE_LABEL_COLUMNS = `a.first_name, a.last_name, a.bib_number, a.gender, a.age_category, ${TEAM_LABEL_COLUMNS}`;

/** The athlete's team as `t`; none for an athlete without one. */
export const TEAM_OF_ATHLETE = 'LEFT JOIN teams t ON t.id = a.team_id';
