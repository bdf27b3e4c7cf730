/**
 * The platform's yes/no box. The dialog bridge's page script makes the page's confirm answer a
 * promise, so the answer is always awaited.
 */
export async function askYesNo(question: string): Promise<boolean> {
  const answer: boolean | Promise<boolean> = window.confirm(question);
  return (await answer) === true;
}
