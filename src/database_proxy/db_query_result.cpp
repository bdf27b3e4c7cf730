/*
 * Converts DbQueryResult to and from its JSON form. Writing builds an object of only the fields
 * that are set, then compact text. Reading hands a DbQueryResultFields to read_record, which
 * passes each recognised key, or each array element by position, to set(). set() checks each
 * field's type and sorts every row object's keys. finish() then requires `success`, and the result
 * is moved out only after reading raised no fault.
 */
#include "src/database_proxy/db_query_result.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <vector>

#include "platform/shell/command_args.hpp"
#include "src/database_proxy/compact_json.hpp"
#include "src/database_proxy/record_reader.hpp"

namespace vexo::database_proxy {
namespace {

using Fault = std::optional<std::string>;

// Words the type fault the same way read_record does, with the value described by
// platform::describe_json_value.
std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", platform::describe_json_value(value), expected);
}

// A host of another make may list a row's keys in any order; the record holds them sorted.
Json sorted_row(const Json& row) {
  // Collects pointers to the keys rather than copies; they stay valid because `row` is never
  // modified. The keys compare as std::string, so the order is by bytes, and a fresh object is
  // filled in that order.
  std::vector<const std::string*> keys;
  keys.reserve(row.size());
  for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(&it.key());
  std::ranges::sort(keys, [](const std::string* a, const std::string* b) { return *a < *b; });
  Json sorted = Json::object();
  for (const std::string* key : keys) sorted[*key] = row.at(*key);
  return sorted;
}

class DbQueryResultFields final : public RecordFields {
 public:
  std::string_view expectation() const override { return "struct DbQueryResult"; }
  std::span<const std::string_view> names() const override { return KEYS; }

  // `index` is a position in KEYS. `success` is handled before the null check because, unlike the
  // other fields, null there is a type fault.
  Fault set(std::size_t index, Json value) override {
    if (index == 0) {
      if (!value.is_boolean()) return invalid_type(value, "a boolean");
      result_.success = value.get<bool>();
      has_success_ = true;
      return std::nullopt;
    }
    // For fields 1 to 4 a null leaves the optional empty, exactly as if the key were absent.
    if (value.is_null()) return std::nullopt;
    switch (index) {
      case 1: return set_data(value);
      case 2:
        if (!value.is_string()) return invalid_type(value, "a string");
        result_.error = value.get<std::string>();
        return std::nullopt;
      case 3:
        // A negative integer passes the integer check but not the unsigned one, so -1 gets
        // "invalid value" while 1.5 gets "invalid type".
        if (!value.is_number_integer()) return invalid_type(value, "u64");
        if (!value.is_number_unsigned())
          return fmt::format("invalid value: {}, expected u64", platform::describe_json_value(value));
        result_.rows_affected = value.get<std::uint64_t>();
        return std::nullopt;
      default:
        if (!value.is_number_integer()) return invalid_type(value, "i64");
        // Integers above INT64_MAX arrive unsigned and are refused, e.g. 9223372036854775808;
        // negative values are already signed and always fit.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t{INT64_MAX})
          return fmt::format("invalid value: {}, expected i64", platform::describe_json_value(value));
        result_.last_insert_id = value.get<std::int64_t>();
        return std::nullopt;
    }
  }

  // In the array form the first element always reaches set(0) or faults there, so this fault can
  // only come from an object without the key.
  Fault finish() override {
    if (!has_success_) return "missing field `success`";
    return std::nullopt;
  }

  // Leaves result_ moved-from, so call it once, after reading succeeded.
  DbQueryResult take() { return std::move(result_); }

 private:
  static constexpr std::array<std::string_view, 5> KEYS{"success", "data", "error", "rowsAffected", "lastInsertId"};

  Fault set_data(const Json& value) {
    // The first non-object row aborts with its type, and no rows are stored.
    if (!value.is_array()) return invalid_type(value, "a sequence");
    Json rows = Json::array();
    for (const Json& row : value) {
      if (!row.is_object()) return invalid_type(row, "a map");
      rows.push_back(sorted_row(row));
    }
    result_.data = std::move(rows);
    return std::nullopt;
  }

  DbQueryResult result_;
  bool has_success_ = false;
};

}  // namespace

DbQueryResult DbQueryResult::rows(Json data) {
  DbQueryResult result;
  result.success = true;
  result.data = std::move(data);
  return result;
}

DbQueryResult DbQueryResult::changes(std::uint64_t rows_affected, std::int64_t last_insert_id) {
  DbQueryResult result;
  result.success = true;
  result.rows_affected = rows_affected;
  result.last_insert_id = last_insert_id;
  return result;
}

// success keeps its default false; e.g. failure("x") becomes {"success":false,"error":"x"} through
// to_json.
DbQueryResult DbQueryResult::failure(std::string error) {
  DbQueryResult result;
  result.error = std::move(error);
  return result;
}

Json to_json(const DbQueryResult& result) {
  Json json = Json::object();
  json["success"] = result.success;
  if (result.data) json["data"] = *result.data;
  if (result.error) json["error"] = *result.error;
  // Tests whether the optional holds a value, so a rows_affected or last_insert_id of 0 is still
  // written.
  if (result.rows_affected) json["rowsAffected"] = *result.rows_affected;
  if (result.last_insert_id) json["lastInsertId"] = *result.last_insert_id;
  return json;
}

std::string serialize_db_query_result(const DbQueryResult& result) { return write_compact_json(to_json(result)); }

DbQueryResult read_db_query_result(std::string_view text) {
  DbQueryResultFields fields;
  read_record(text, fields);
  return fields.take();
}

}  // namespace vexo::database_proxy
