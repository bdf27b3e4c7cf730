export type RouteParams = Record<string, string>;

/**
 * Matches a path against a pattern such as "/meeting/[id]/results/[race_id]", where each
 * bracketed part stands for a row id in decimal digits. Gives the ids by name, or null.
 */
export function matchPattern(pattern: string, path: string): RouteParams | null {
  const want = pattern.split('/');
  const have = path.split('/');
  if (want.length !== have.length) return null;
  const params: RouteParams = {};
  for (let i = 0; i < want.length; i++) {
    const part = want[i];
    if (part.startsWith('[') && part.endsWith(']')) {
      if (!/^\d+$/.test(have[i])) return null;
      params[part.slice(1, -1)] = have[i];
    } else if (part !== have[i]) {
      return null;
    }
  }
  return params;
}
