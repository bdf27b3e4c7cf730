#pragma once

#include <asio/awaitable.hpp>

#include "src/lib/command_context.hpp"

namespace vexo::database_proxy {

// {query} → a failed DbQueryResult naming the query. Kept for old interfaces: statements reach
// the host through its TCP handler, so this executes nothing and opens no file.
asio::awaitable<platform::Json> execute_host_query(CommandContext& context);

}  // namespace vexo::database_proxy
