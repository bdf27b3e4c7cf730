import type { AllocationCounts } from '../../database';

/** "Allocated: 12 · 3 already done · 2 no match": the parts that are zero are left out. */
export function allocationSummary(counts: AllocationCounts): string {
  const parts = [`Allocated: ${counts.allocated}`];
  if (counts.skipped_already) parts.push(`${counts.skipped_already} already done`);
  if (counts.skipped_ambiguous) parts.push(`${counts.skipped_ambiguous} ambiguous`);
  if (counts.skipped_no_match) parts.push(`${counts.skipped_no_match} no match`);
  return parts.join(' · ');
}
