#pragma once

#include <chrono>
#include <string>

#include <asio/awaitable.hpp>

#include "src/database_proxy/db_query.hpp"
#include "src/database_proxy/db_query_result.hpp"
#include "src/lib/command_context.hpp"
#include "src/network/host_query.hpp"

namespace vexo::database_proxy {

// How long a forwarded statement waits at each step before it gives up. The host answers its
// welcome line at once; a statement may wait up to the host's 5000 ms busy timeout for a lock and
// then still have to send its rows, so the response gets three times that (and the host stops a
// statement that runs longer).
struct ForwardLimits {
  std::chrono::milliseconds connect;
  std::chrono::milliseconds welcome{5000};
  std::chrono::milliseconds response{network::HOST_RESPONSE_LIMIT};
};

// One exchange with the host at `address`: connect, read the welcome line, send the query as one
// line, read one result line, close. The host's result is answered also when its success is false;
// every failure of the exchange throws CommandError with the text the user reads.
asio::awaitable<DbQueryResult> forward_query(platform::Runtime& runtime, std::string address, DbQuery query,
                                             ForwardLimits limits);

// {query} → the host's DbQueryResult, when this workstation is connected to a host.
asio::awaitable<Json> proxy_query_to_host(CommandContext& context);

}  // namespace vexo::database_proxy
