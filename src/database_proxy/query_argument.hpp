#pragma once

#include <string_view>

#include "platform/shell/command_args.hpp"
#include "src/database_proxy/db_query.hpp"

namespace vexo::database_proxy {

// The command argument `key` read as a DbQuery; a fault rejects the call with
// "invalid args `<key>` for command `<command>`: <description>".
DbQuery query_argument(const platform::CommandArgs& args, std::string_view key);

}  // namespace vexo::database_proxy
