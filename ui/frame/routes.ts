import type { Component } from 'svelte';
import { matchPattern, type RouteParams } from './route-match';

/** Every screen receives the ids of its path by name, as decimal text ({ id, race_id }). */
export type ScreenProps = { params: RouteParams };

/** Screens whose path carries no ids may take no props at all. */
type ScreenModule = { default: Component<ScreenProps> | Component<Record<string, never>> };

export type Route = {
  pattern: string;
  load: () => Promise<ScreenModule>;
};

export const ROUTES: readonly Route[] = [
  { pattern: '/', load: () => import('../screens/meetings/MeetingsPage.svelte') },
  { pattern: '/about', load: () => import('./AboutPage.svelte') },
  { pattern: '/archive', load: () => import('../screens/meetings/ArchivePage.svelte') },
  { pattern: '/meeting/[id]', load: () => import('../screens/setup/MeetingSetupPage.svelte') },
  { pattern: '/meeting/[id]/capture/[race_id]', load: () => import('../screens/capture/CapturePage.svelte') },
  { pattern: '/meeting/[id]/print', load: () => import('../screens/print/PrintCentrePage.svelte') },
  { pattern: '/meeting/[id]/program', load: () => import('../screens/print/ProgrammePage.svelte') },
  { pattern: '/meeting/[id]/results/[race_id]', load: () => import('../screens/results/ResultsPage.svelte') },
  { pattern: '/settings', load: () => import('../screens/settings/SettingsPage.svelte') },
];

export function resolveRoute(path: string): { route: Route; params: RouteParams } | null {
  for (const route of ROUTES) {
    const params = matchPattern(route.pattern, path);
    if (params) return { route, params };
  }
  return null;
}
