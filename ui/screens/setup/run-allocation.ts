import { autoAllocateMeeting } from '../../database';
import { toastSuccess } from '../../frame/toasts';
import { allocationSummary } from './allocation-summary';
import { reportFailure, type MeetingSetup } from './meeting-setup.svelte';

/** Enters every athlete of the meeting without an entry into its single matching race. */
export function runAllocation(setup: MeetingSetup): Promise<void> {
  return reportFailure(async () => {
    const counts = await autoAllocateMeeting(setup.id);
    await setup.reloadRaces();
    await setup.reloadEntries();
    toastSuccess(allocationSummary(counts));
  });
}
