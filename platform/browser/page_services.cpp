/*
 * Sends every dialog kind to the shared DialogDesk under its own kind name, passing the reply
 * along. Link opening answers at once with null.
 */
#include "platform/browser/page_services.hpp"

namespace vexo::platform {

void PageDialogs::open(const Json& options, Reply reply) { desk_.submit("open", options, std::move(reply)); }
void PageDialogs::save(const Json& options, Reply reply) { desk_.submit("save", options, std::move(reply)); }
void PageDialogs::message(const Json& options, Reply reply) { desk_.submit("message", options, std::move(reply)); }
void PageDialogs::ask(const Json& options, Reply reply) { desk_.submit("ask", options, std::move(reply)); }
void PageDialogs::confirm(const Json& options, Reply reply) { desk_.submit("confirm", options, std::move(reply)); }

void PageLinks::open(const std::string& url, Reply reply) {
  (void)url;
  // The url is not used here; the page opens the link itself once this null answer arrives.
  reply.resolve(nullptr);
}

}  // namespace vexo::platform
