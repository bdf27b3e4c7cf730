import { escapeHtml } from './escape-html';

/** A complete, self-contained document; `body` is markup, `title` is plain text. */
export function htmlPage(title: string, style: string, body: string): string {
  return (
    '<!DOCTYPE html><html><head><meta charset="utf-8">' +
    `<title>${escapeHtml(title)}</title><style>${style}</style></head>` +
    `<body>${body}</body></html>`
  );
}
