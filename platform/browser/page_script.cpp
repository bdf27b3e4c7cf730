#include "platform/browser/page_script.hpp"

#include "platform/browser/ascii.hpp"

namespace vexo::platform {
namespace {

constexpr std::string_view kInvokeScript = R"js((() => {
  'use strict';
  const nativeAlert = window.alert.bind(window);
  const nativeConfirm = window.confirm.bind(window);
  const nativePrompt = window.prompt.bind(window);

  const hashParts = location.hash.replace(/^#/, '').split('&').filter((part) => part !== '');
  const keyPart = hashParts.find((part) => part.startsWith('key='));
  let key = '';
  if (keyPart !== undefined) {
    try {
      key = decodeURIComponent(keyPart.slice(4));
    } catch {
      key = '';
    }
    const rest = hashParts.filter((part) => part !== keyPart).join('&');
    history.replaceState(history.state, '', location.pathname + location.search + (rest ? '#' + rest : ''));
  }

  const send = async (path, body, headers, signal) => {
    const response = await fetch(path, {
      method: 'POST',
      headers: { ...headers, 'X-Vexo-Key': key },
      body,
      signal,
      cache: 'no-store',
      credentials: 'omit',
      referrerPolicy: 'no-referrer',
    });
    let answer;
    try {
      answer = await response.json();
    } catch {
      throw new Error(`The program answered ${response.status} ${response.statusText}`);
    }
    if (!answer.ok) throw new Error(answer.error);
    return answer.value;
  };
  const post = (path, value, signal) =>
    send(path, JSON.stringify(value), { 'Content-Type': 'application/json' }, signal);

  // Calls travel on one WebSocket per page, opened at the first call and again after it closed.
  // Calls waiting on a socket that never opened are posted instead, so that they end in the
  // program's own answer (a refused key, say) rather than in a bare closed socket.
  const waiting = new Map();
  let socket = null;
  let lastId = 0;
  const connect = () => {
    const opened = new WebSocket(`ws://${location.host}/socket?key=${encodeURIComponent(key)}`);
    let open = false;
    opened.addEventListener('open', () => {
      open = true;
      for (const call of waiting.values()) if (call.socket === opened) opened.send(call.message);
    });
    opened.addEventListener('message', (event) => {
      const answer = JSON.parse(event.data);
      const call = waiting.get(answer.id);
      if (call === undefined) return;
      waiting.delete(answer.id);
      if (answer.ok) call.resolve(answer.value);
      else call.reject(new Error(answer.error));
    });
    opened.addEventListener('close', () => {
      if (socket === opened) socket = null;
      for (const [id, call] of waiting) {
        if (call.socket !== opened) continue;
        waiting.delete(id);
        if (open) call.reject(new Error('The program closed the connection'));
        else post('/invoke', JSON.parse(call.message)).then(call.resolve, call.reject);
      }
    });
    return opened;
  };
  const request = (cmd, args) =>
    new Promise((resolve, reject) => {
      const message = JSON.stringify({ id: ++lastId, cmd, args });
      socket ??= connect();
      waiting.set(lastId, { socket, message, resolve, reject });
      if (socket.readyState === WebSocket.OPEN) socket.send(message);
    });

  const acceptFor = (filters) =>
    (Array.isArray(filters) ? filters : [])
      .flatMap((filter) => (Array.isArray(filter?.extensions) ? filter.extensions : []))
      .filter((extension) => typeof extension === 'string' && extension !== '' && extension !== '*')
      .map((extension) => '.' + extension.replace(/^\./, ''))
      .join(',');

  const pickFiles = (options) =>
    new Promise((resolve) => {
      const input = document.createElement('input');
      input.type = 'file';
      input.multiple = options.multiple === true;
      const accept = acceptFor(options.filters);
      if (accept) input.accept = accept;
      input.hidden = true;
      const done = (files) => {
        input.remove();
        resolve(files);
      };
      input.addEventListener('change', () => done([...(input.files ?? [])]), { once: true });
      input.addEventListener('cancel', () => done([]), { once: true });
      (document.body ?? document.documentElement).append(input);
      input.click();
    });

  const perform = async (ticket, { kind, options }) => {
    if (kind === 'open') {
      const files = await pickFiles(options);
      if (files.length === 0) return post('/dialog/answer', { ticket, value: null });
      for (const file of files) {
        await send('/picked', file, {
          'Content-Type': 'application/octet-stream',
          'X-Vexo-Dialog': ticket,
          'X-Vexo-File-Name': encodeURIComponent(file.name),
          'X-Vexo-File-Count': String(files.length),
        });
      }
      return undefined;
    }
    const message = typeof options.message === 'string' ? options.message : '';
    let value = null;
    if (kind === 'message') nativeAlert(message);
    else if (kind === 'ask' || kind === 'confirm') value = nativeConfirm(message);
    else if (kind === 'save')
      value = nativePrompt(typeof options.title === 'string' ? options.title : 'Save as',
                           typeof options.defaultPath === 'string' ? options.defaultPath : '');
    return post('/dialog/answer', { ticket, value });
  };

  // The call goes to the server first, which checks the key and the permission; the page performs
  // the dialog only when the server hands it out, and the call answers what the user chose.
  const dialog = (cmd, args) => {
    const ticket = crypto.randomUUID();
    const answer = request(cmd, { ...args, ticket });
    const abort = new AbortController();
    answer.then(() => abort.abort(), () => abort.abort());
    post('/dialog', { ticket }, abort.signal)
      .then((request) =>
        perform(ticket, request).catch((error) =>
          post('/dialog/answer', { ticket, error: String(error?.message ?? error) })))
      .catch(() => {});
    return answer;
  };

  const invoke = (cmd, args = {}) => {
    if (typeof cmd === 'string' && cmd.startsWith('plugin:dialog|')) return dialog(cmd, args);
    const answer = request(cmd, args);
    if (cmd !== 'plugin:shell|open') return answer;
    return answer.then((value) => {
      window.open(String(args.path), '_blank', 'noopener,noreferrer');
      return value;
    });
  };
  Object.defineProperty(window, '__VEXO_INVOKE__', { value: invoke });
})();)js";

// Position just after the opening tag `<name …>`, if the document has one.
std::size_t after_open_tag(const std::string& lowered, std::string_view name) {
  std::string open = "<" + std::string(name);
  for (auto at = lowered.find(open); at != std::string::npos; at = lowered.find(open, at + 1)) {
    char next = at + open.size() < lowered.size() ? lowered[at + open.size()] : '\0';
    if (next != '>' && next != ' ' && next != '\t' && next != '\n' && next != '\r' && next != '/') continue;
    auto close = lowered.find('>', at);
    return close == std::string::npos ? std::string::npos : close + 1;
  }
  return std::string::npos;
}

// The HTML parser ends a script element at "</script" and treats "<!--" specially wherever they
// stand, even inside a string literal; a backslash there keeps the script's meaning.
std::string escape_for_script_element(std::string_view script) {
  std::string lowered = ascii_lower(script);
  std::string out;
  out.reserve(script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    std::string_view rest = std::string_view(lowered).substr(i);
    out += script[i];
    if (rest.starts_with("</script") || rest.starts_with("<!--")) out += '\\';
  }
  return out;
}

}  // namespace

std::string browser_invoke_script() { return std::string(kInvokeScript); }

std::string inject_page_script(std::string_view html, std::string_view script) {
  std::string document(html);
  std::string lowered = ascii_lower(document);
  std::size_t at = after_open_tag(lowered, "head");
  if (at == std::string::npos) at = after_open_tag(lowered, "html");
  if (at == std::string::npos) {
    // No head or html tag: go after the doctype, so the document keeps its standards mode.
    at = lowered.starts_with("<!doctype") ? lowered.find('>') + 1 : 0;
  }
  document.insert(at, "<script>" + escape_for_script_element(script) + "</script>");
  return document;
}

}  // namespace vexo::platform
