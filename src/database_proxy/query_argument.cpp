/*
 * Reads one command argument as a DbQuery, turning a JsonReadError into the command's
 * invalid-argument fault for `key`.
 */
#include "src/database_proxy/query_argument.hpp"

#include "src/database_proxy/json_text_reader.hpp"

namespace vexo::database_proxy {

DbQuery query_argument(const platform::CommandArgs& args, std::string_view key) {
  const Json& value = args.value(key);
  try {
    return read_db_query(value);
  } catch (const JsonReadError& e) {
    args.invalid(key, e.what());
  }
}

}  // namespace vexo::database_proxy
