import { runTarget, TABS } from './arrow-keys';

/**
 * The keys of a row of tabs (role "tab" inside the element that has this handler): the arrow
 * keys, Home and End move to another tab and select it; Tab leaves the row, whose one Tab stop
 * is the selected tab.
 */
export function moveAmongTabs(event: KeyboardEvent): void {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const tabs = [...(event.currentTarget as HTMLElement).querySelectorAll<HTMLElement>('[role="tab"]:not(:disabled)')];
  const to = runTarget(event.key, tabs.indexOf(event.target as HTMLElement), tabs.length, TABS);
  if (to === null) return;
  event.preventDefault();
  tabs[to].focus();
  tabs[to].click();
}
