/*
 * Checks CommandArgs, which reads typed values out of a command's JSON arguments and throws
 * CommandError at the first bad one. A parameterized suite feeds each case's arguments to a fixed
 * sequence of text and port reads and compares the whole error text. That text names the key and
 * the command, then gives the reason. Plain tests cover good reads, the full 16-bit port range and
 * the message built by invalid().
 */
#include "platform/shell/command_args.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace vexo::platform {
namespace {

// Picks which CommandArgs reader a Read step calls.
enum class Kind { Text, Port };

struct Read {
  Kind kind;
  const char* key;
};

// One rejection: the arguments, the reads to try in order, and the exact message the first failing
// read must throw.
struct RejectionCase {
  const char* name;
  const char* command;
  Json args;
  std::vector<Read> reads;  // in the command's order
  std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RejectionCase& c, std::ostream* out) { *out << c.name; }

// Calls the readers one by one and drops their values; the first throw ends the loop, so later
// keys are never read.
void read_all(const CommandArgs& args, const std::vector<Read>& reads) {
  for (const auto& read : reads) {
    if (read.kind == Kind::Text) (void)args.text(read.key);
    else (void)args.port(read.key);
  }
}

class CommandArgsRejection : public ::testing::TestWithParam<RejectionCase> {};

TEST_P(CommandArgsRejection, NamesTheFirstBadKeyWithTheReadersReason) {
  const auto& c = GetParam();
  CommandArgs args(c.command, c.args);
  try {
    read_all(args, c.reads);
    // Reached only when every read passed, which fails the case.
    FAIL() << "accepted " << c.args.dump();
  } catch (const CommandError& e) {
    // The message is compared whole, so the prefix, key, command and reason text all count.
    EXPECT_EQ(std::string(e.what()), c.expected);
  }
}

const std::vector<Read> kMode = {{Kind::Text, "mode"}};
const std::vector<Read> kPort = {{Kind::Port, "port"}};
const std::vector<Read> kHostThenPort = {{Kind::Text, "hostip"}, {Kind::Port, "port"}};

// Covers missing keys, wrong JSON types for text, and bad ports. A non-object and a key that
// differs only in case both count as missing. The bad ports are just outside 0..65535, negative,
// text or fractional. The last three cases show that only the first bad key, in the command's
// order, is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandArgsRejection,
    ::testing::Values(
        RejectionCase{"MissingKey", "set_network_mode", Json::object(), kMode,
                      "invalid args `mode` for command `set_network_mode`: command set_network_mode missing required "
                      "key mode"},
        RejectionCase{"NotAnObject", "set_network_mode", Json::array({"host"}), kMode,
                      "invalid args `mode` for command `set_network_mode`: command set_network_mode missing required "
                      "key mode"},
        RejectionCase{"KeyDiffersInCase",
                      "set_network_mode",
                      {{"Mode", "host"}},
                      kMode,
                      "invalid args `mode` for command `set_network_mode`: command set_network_mode missing required "
                      "key mode"},
        RejectionCase{"NumberForText",
                      "set_network_mode",
                      {{"mode", 5}},
                      kMode,
                      "invalid args `mode` for command `set_network_mode`: invalid type: integer `5`, expected a "
                      "string"},
        RejectionCase{"NullForText",
                      "set_network_mode",
                      {{"mode", nullptr}},
                      kMode,
                      "invalid args `mode` for command `set_network_mode`: invalid type: null, expected a string"},
        RejectionCase{"BooleanForText",
                      "set_network_mode",
                      {{"mode", true}},
                      kMode,
                      "invalid args `mode` for command `set_network_mode`: invalid type: boolean `true`, expected a "
                      "string"},
        RejectionCase{"ArrayForText",
                      "set_network_mode",
                      {{"mode", Json::array({"host"})}},
                      kMode,
                      "invalid args `mode` for command `set_network_mode`: invalid type: sequence, expected a string"},
        RejectionCase{"ObjectForText",
                      "set_network_mode",
                      {{"mode", {{"a", 1}}}},
                      kMode,
                      "invalid args `mode` for command `set_network_mode`: invalid type: map, expected a string"},
        RejectionCase{"PortAbove16Bits",
                      "start_as_host",
                      {{"port", 70000}},
                      kPort,
                      "invalid args `port` for command `start_as_host`: invalid value: integer `70000`, expected u16"},
        RejectionCase{"PortJustAbove16Bits",
                      "start_as_host",
                      {{"port", 65536}},
                      kPort,
                      "invalid args `port` for command `start_as_host`: invalid value: integer `65536`, expected u16"},
        RejectionCase{"NegativePort",
                      "start_as_host",
                      {{"port", -1}},
                      kPort,
                      "invalid args `port` for command `start_as_host`: invalid value: integer `-1`, expected u16"},
        RejectionCase{"TextPort",
                      "start_as_host",
                      {{"port", "5900"}},
                      kPort,
                      "invalid args `port` for command `start_as_host`: invalid type: string \"5900\", expected u16"},
        RejectionCase{"FractionalPort",
                      "start_as_host",
                      {{"port", 5900.5}},
                      kPort,
                      "invalid args `port` for command `start_as_host`: invalid type: floating point `5900.5`, "
                      "expected u16"},
        RejectionCase{"FirstKeyInOrderIsReported", "connect_to_host", Json::object(), kHostThenPort,
                      "invalid args `hostip` for command `connect_to_host`: command connect_to_host missing required "
                      "key hostip"},
        RejectionCase{"LaterKeyReportedOnceEarlierOnesPass",
                      "connect_to_host",
                      {{"hostip", "10.0.0.5"}},
                      kHostThenPort,
                      "invalid args `port` for command `connect_to_host`: command connect_to_host missing required "
                      "key port"},
        RejectionCase{"FirstBadKeyWinsOverLaterBadKey",
                      "connect_to_host",
                      {{"hostip", 1}, {"port", -1}},
                      kHostThenPort,
                      "invalid args `hostip` for command `connect_to_host`: invalid type: integer `1`, expected a "
                      "string"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CommandArgsTest, ReadsValuesByExactKeyAndIgnoresUnknownKeys) {
  // x is an unknown key, and manager holds a nested mode; neither may disturb the reads of the
  // top-level keys.
  Json raw = {{"x", 1}, {"hostip", "hall-pc"}, {"port", 5900}, {"mode", "host"}, {"manager", {{"mode", "x"}}}};
  CommandArgs args("connect_to_host", raw);
  EXPECT_EQ(args.text("hostip"), "hall-pc");
  EXPECT_EQ(args.port("port"), 5900);
  // value hands back the nested object as JSON.
  EXPECT_EQ(args.value("manager"), Json({{"mode", "x"}}));
}

TEST(CommandArgsTest, AcceptsTheWholePortRange) {
  // Both ends of the 16-bit range and values in between are accepted, while 65536 and -1 are
  // rejected in the cases above.
  for (std::uint64_t port : {0ull, 1ull, 5900ull, 65535ull}) {
    Json raw = {{"port", port}};
    EXPECT_EQ(CommandArgs("start_as_host", raw).port("port"), port);
  }
}

TEST(CommandArgsTest, InvalidCarriesTheConvertersReason) {
  Json raw = {{"query", {{"sql", 1}}}};
  CommandArgs args("execute_host_query", raw);
  try {
    // The reason goes after the same key-and-command prefix the readers use.
    args.invalid("query", "invalid type: integer `1`, expected a string");
    // Reaching this means invalid returned instead of throwing.
    FAIL();
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(),
                 "invalid args `query` for command `execute_host_query`: invalid type: integer `1`, expected a string");
  }
}

}  // namespace
}  // namespace vexo::platform
