/** A stored YYYY-MM-DD date as DD/MM/YYYY; any other text is shown as it is. */
export function formatDateDmy(date: string | null | undefined): string {
  if (!date) return '';
  if (!date.includes('-')) return date;
  const [year, month, day] = date.split('-');
  return `${day ?? ''}/${month}/${year}`;
}
