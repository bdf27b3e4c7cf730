/*
 * Answers the old query command with a failed result that echoes the SQL, after logging a
 * deprecation note; the argument is still parsed first, so a malformed query is refused as an
 * invalid argument.
 */
#include "src/database_proxy/execute_host_query.hpp"

#include <fmt/format.h>

#include "src/database_proxy/db_query_result.hpp"
#include "src/database_proxy/query_argument.hpp"
#include "src/network/diagnostics.hpp"

namespace vexo::database_proxy {

asio::awaitable<platform::Json> execute_host_query(CommandContext& context) {
  DbQuery query = query_argument(context.args(), "query");
  network::db_log("execute_host_query is deprecated — queries go through the TCP handler");
  co_return to_json(
      DbQueryResult::failure(fmt::format("execute_host_query is no longer used; query was: {}", query.sql)));
}

}  // namespace vexo::database_proxy
