/*
 * Reads and writes DbQuery values. Reading hands a DbQueryFields to `read_record`, which feeds
 * recognised fields to `set` by position in KEYS and then calls `finish`; `take` moves the built
 * query out. Only sql is required: params default to an empty array and kind to Execute. Writing
 * builds an object with keys in a fixed order and emits compact JSON.
 */
#include "src/database_proxy/db_query.hpp"

#include <array>
#include <fmt/format.h>
#include <optional>

#include "platform/shell/command_args.hpp"
#include "src/database_proxy/compact_json.hpp"
#include "src/database_proxy/record_reader.hpp"

namespace vexo::database_proxy {
namespace {

using Fault = std::optional<std::string>;

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", platform::describe_json_value(value), expected);
}

std::optional<QueryKind> kind_named(std::string_view name) {
  if (name == to_string(QueryKind::Select)) return QueryKind::Select;
  if (name == to_string(QueryKind::Execute)) return QueryKind::Execute;
  return std::nullopt;
}

Fault unknown_variant(std::string_view name) {
  return fmt::format("unknown variant `{}`, expected `select` or `execute`", name);
}

class DbQueryFields final : public RecordFields {
 public:
  std::string_view expectation() const override { return "struct DbQuery"; }
  std::span<const std::string_view> names() const override { return KEYS; }

  // Index 0 is sql and 1 is params; the default branch handles kind.
  Fault set(std::size_t index, Json value) override {
    switch (index) {
      case 0:
        if (!value.is_string()) return invalid_type(value, "a string");
        // The value is owned here, so its string is moved out rather than copied.
        query_.sql = std::move(value.get_ref<std::string&>());
        has_sql_ = true;
        return std::nullopt;
      case 1:
        if (!value.is_array()) return invalid_type(value, "a sequence");
        query_.params = std::move(value);
        return std::nullopt;
      default: return set_kind(value);
    }
  }

  Fault finish() override {
    // Params and kind may be absent and keep their defaults.
    if (!has_sql_) return "missing field `sql`";
    return std::nullopt;
  }

  DbQuery take() { return std::move(query_); }

 private:
  static constexpr std::array<std::string_view, 3> KEYS{"sql", "params", "kind"};

  // "select", or {"select": null}.
  Fault set_kind(const Json& value) {
    std::string_view name;
    if (value.is_string()) {
      name = value.get_ref<const std::string&>();
    } else if (value.is_object()) {
      // For example, {"select":null,"x":1} is refused with length 2.
      if (value.size() != 1) return fmt::format("invalid length {}, expected a map with a single key", value.size());
      auto it = value.begin();
      name = it.key();
      // The name is checked before its value, so {"drop":1} reports an unknown variant rather than
      // a type error.
      if (!kind_named(name)) return unknown_variant(name);
      if (!it.value().is_null()) return invalid_type(it.value(), "unit");
    } else {
      return invalid_type(value, "enum QueryKind");
    }
    auto kind = kind_named(name);
    // For the string form this is the first check, and it catches a name such as "delete".
    if (!kind) return unknown_variant(name);
    query_.kind = *kind;
    return std::nullopt;
  }

  DbQuery query_;
  bool has_sql_ = false;
};

}  // namespace

// Every kind other than Select maps to "execute".
std::string_view to_string(QueryKind kind) { return kind == QueryKind::Select ? "select" : "execute"; }

std::string_view display_name(QueryKind kind) { return kind == QueryKind::Select ? "Select" : "Execute"; }

DbQuery read_db_query(std::string_view text) {
  DbQueryFields fields;
  read_record(text, fields);
  return fields.take();
}

DbQuery read_db_query(const Json& value) {
  DbQueryFields fields;
  read_record(value, fields);
  return fields.take();
}

std::string write_db_query(const DbQuery& query) {
  Json json = Json::object();
  json["sql"] = query.sql;
  json["params"] = query.params;
  json["kind"] = to_string(query.kind);
  return write_compact_json(json);
}

}  // namespace vexo::database_proxy
