#pragma once

#include <string>
#include <string_view>

namespace vexo::platform {

// Defines window.__VEXO_INVOKE__ for pages served over HTTP. It takes the key from the address
// (#key=…), keeps it in a closure, removes it from the visible address and sends it only to this
// server. Dialog calls are performed by the page itself once the server has accepted them, with the
// page's own alert/confirm/prompt and a file input; links accepted by the server open in a new tab.
std::string browser_invoke_script();

// Puts the script, inline, at the start of the document's head (or as early as the document
// allows), so that it runs before any of the page's own code.
std::string inject_page_script(std::string_view html, std::string_view script);

}  // namespace vexo::platform
