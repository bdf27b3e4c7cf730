// The "sql" bridge: SQLite databases by connection text, each with one connection and a thread of
// its own, a bounded number at once.

#include <fmt/format.h>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/bridges/bridges.hpp"
#include "platform/bridges/sql/database_file.hpp"
#include "platform/bridges/sql/database_worker.hpp"
#include "platform/bridges/sql/sqlite_connection.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/shell/command_args.hpp"
#include "platform/shell/config_dir.hpp"

namespace vexo::platform {
namespace {

// Each loaded database holds a connection, its descriptors and a thread for the rest of the run.
constexpr std::size_t kMaxOpenDatabases = 16;

// Used whenever a connection text has no worker in databases_. A database that is still opening
// also counts as not loaded.
std::string not_loaded(std::string_view connection) { return fmt::format("Database {} is not loaded", connection); }

// The statement's parameters: a list, or nothing at all.
Json values_argument(const CommandArgs& args, Json& call_args) {
  // A missing or null "values" becomes an empty list. A present list is taken out of call_args by
  // move.
  auto it = call_args.find("values");
  if (it == call_args.end() || it->is_null()) return Json::array();
  if (!it->is_array())
    args.invalid("values", fmt::format("invalid type: {}, expected a sequence", describe_json_value(*it)));
  return std::move(*it);
}

// The batch's statements: a list of {query, values}, each read as execute reads its own.
std::vector<BatchStatement> batch_argument(const CommandArgs& args) {
  // Each entry must be an object with a text "query". For example [{"query":"DELETE FROM t"}]
  // yields one statement with an empty values list. Entry numbers in errors count from 0.
  const Json& list = args.value("statements");
  if (!list.is_array())
    args.invalid("statements", fmt::format("invalid type: {}, expected a sequence", describe_json_value(list)));
  std::vector<BatchStatement> statements;
  statements.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    // find is called only on objects. For anything else query is set to end, which the check below
    // rejects.
    auto query = entry.is_object() ? entry.find("query") : entry.end();
    if (!entry.is_object() || query == entry.end() || !query->is_string())
      args.invalid("statements", fmt::format("entry {} is not a statement with a query text", i));
    auto values = entry.find("values");
    if (values != entry.end() && !values->is_null() && !values->is_array())
      args.invalid("statements", fmt::format("entry {}: values: invalid type: {}, expected a sequence", i,
                                             describe_json_value(*values)));
    // The values list is copied, since list is const.
    statements.push_back(
        {query->get<std::string>(), values == entry.end() || values->is_null() ? Json::array() : *values});
  }
  return statements;
}

// Keeps workers and pending opens in two maps under one mutex. load adds to opening_ only after
// finding the text in neither map, and open moves it out of opening_ under the same lock, so a
// text is never in both at once.
class SqlBridge final : public Bridge {
 public:
  std::string_view name() const override { return "sql"; }

  // Preloads run before any call and block until each database opens. A failed preload throws out
  // of initialise.
  void initialise(BridgeContext& context) override {
    identifier_ = context.config.identifier;
    runtime_ = &context.runtime;
    for (const std::string& connection : preload_list(context.config.bridge_settings)) preload(connection);
  }

  // Returning false leaves unknown operations unhandled here. Argument errors from CommandArgs
  // propagate to the caller.
  bool call(std::string_view operation, Invocation& call) override {
    if (operation == "load") {
      std::string db = CommandArgs(operation, call.args).text("db");
      load(db, std::move(call.reply));
    } else if (operation == "execute" || operation == "select") {
      run_statement(operation, call);
    } else if (operation == "execute_batch") {
      run_batch(call);
    } else if (operation == "close") {
      close(call);
    } else {
      return false;
    }
    return true;
  }

 private:
  // The expected shape is {"sql": {"preload": ["sqlite:a.db", …]}}. A missing or non-object "sql",
  // or a missing "preload", means nothing to preload, while a wrongly shaped list throws.
  static std::vector<std::string> preload_list(const Json& settings) {
    auto sql = settings.find("sql");
    if (sql == settings.end() || !sql->is_object()) return {};
    auto list = sql->find("preload");
    if (list == sql->end()) return {};
    if (!list->is_array()) throw std::runtime_error("the sql bridge's preload setting is not a list");
    std::vector<std::string> connections;
    for (const auto& entry : *list) {
      if (!entry.is_string()) throw std::runtime_error("the sql bridge's preload list holds something other than text");
      connections.push_back(entry.get<std::string>());
    }
    return connections;
  }

  // The reply fills a promise, which is why capturing it by reference is sound here: the get()
  // below waits until open or a rejection has answered.
  void preload(const std::string& connection) {
    std::promise<Outcome> opened;
    load(connection, Reply([&opened](Outcome outcome) { opened.set_value(std::move(outcome)); }));
    Outcome outcome = opened.get_future().get();
    if (!outcome.ok())
      throw std::runtime_error(fmt::format("cannot open the database {}: {}", connection, outcome.message()));
  }

  // Opens the file on the blocking pool and starts its worker; only a database that opened and
  // whose worker started is kept. Loads of one text that arrive while it opens share its answer.
  void load(const std::string& connection, Reply reply) {
    // The path is resolved before the lock, and a bad connection text is rejected straight away.
    std::filesystem::path file;
    try {
      file = database_file(connection, application_config_dir(identifier_));
    } catch (const std::exception& e) {
      return reply.reject(e.what());
    }
    std::lock_guard lock(mutex_);
    // A second load of an open database queues behind that worker's earlier requests.
    if (auto open = databases_.find(connection); open != databases_.end()) return open->second->load(std::move(reply));
    // A load arriving while the same text opens waits for that one open instead of starting
    // another.
    if (auto opening = opening_.find(connection); opening != opening_.end())
      return opening->second.push_back(std::move(reply));
    // Pending opens count toward the limit. With 15 open and 1 opening, the next new text is
    // refused until a close frees a slot.
    if (databases_.size() + opening_.size() >= kMaxOpenDatabases)
      return reply.reject(fmt::format("Cannot load {}: {} databases are open already, the most kept open at once",
                                      connection, kMaxOpenDatabases));
    opening_[connection].push_back(std::move(reply));
    asio::post(runtime_->blocking_pool(), [this, connection, file = std::move(file)] { open(connection, file); });
  }

  // Runs on the blocking pool, because opening the file and starting the thread can block.
  void open(const std::string& connection, const std::filesystem::path& file) {
    std::unique_ptr<DatabaseWorker> worker;
    Outcome outcome = Outcome::value(connection);
    try {
      worker = std::make_unique<DatabaseWorker>(connection, SqliteConnection(file));
    } catch (const std::system_error& e) {
      outcome = Outcome::error(
          fmt::format("Cannot load {}: no thread could be started for it: {}", connection, e.code().message()));
    } catch (const std::exception& e) {
      outcome = Outcome::error(e.what());
    }
    std::vector<Reply> waiting;
    {
      std::lock_guard lock(mutex_);
      // The entry is always present: only load adds it, and only this single open for it removes
      // it.
      auto opening = opening_.find(connection);
      waiting = std::move(opening->second);
      opening_.erase(opening);
      // A failed open leaves nothing behind, so a later load tries again.
      if (worker) databases_.emplace(connection, std::move(worker));
    }
    // Replies go out after the lock is released. Success answers the connection text.
    for (Reply& reply : waiting) reply.send(outcome);
  }

  // Arguments are read before locking, so a malformed call never touches the maps.
  void run_statement(std::string_view operation, Invocation& call) {
    CommandArgs args(operation, call.args);
    std::string db = args.text("db");
    std::string query = args.text("query");
    Json values = values_argument(args, call.args);

    // The lock is held while queueing, so a concurrent close cannot destroy the worker in between.
    std::lock_guard lock(mutex_);
    auto it = databases_.find(db);
    if (it == databases_.end()) return call.reply.reject(not_loaded(db));
    if (operation == "select") it->second->select(std::move(query), std::move(values), std::move(call.reply));
    else it->second->execute(std::move(query), std::move(values), std::move(call.reply));
  }

  void run_batch(Invocation& call) {
    CommandArgs args("execute_batch", call.args);
    std::string db = args.text("db");
    std::vector<BatchStatement> statements = batch_argument(args);

    std::lock_guard lock(mutex_);
    auto it = databases_.find(db);
    if (it == databases_.end()) return call.reply.reject(not_loaded(db));
    it->second->execute_batch(std::move(statements), std::move(call.reply));
  }

  // Without `db`, closes every database. The workers finish what is queued on the blocking pool,
  // so the caller never waits for a statement.
  void close(Invocation& call) {
    // Workers are moved out under the lock. Destroying them drains their queues and joins their
    // threads, which happens on the blocking pool.
    std::vector<std::unique_ptr<DatabaseWorker>> closing;
    {
      // With no "db", every open database closes, and an empty set still resolves true.
      bool named = call.args.contains("db");
      std::string db = named ? CommandArgs("close", call.args).text("db") : std::string();
      std::lock_guard lock(mutex_);
      if (named) {
        auto it = databases_.find(db);
        if (it == databases_.end()) return call.reply.reject(not_loaded(db));
        closing.push_back(std::move(it->second));
        databases_.erase(it);
      } else {
        for (auto& [connection, worker] : databases_) closing.push_back(std::move(worker));
        databases_.clear();
      }
    }
    // The reply resolves true only after each closed worker has answered its queued requests and
    // stopped.
    asio::post(runtime_->blocking_pool(), [closing = std::move(closing), reply = std::move(call.reply)]() mutable {
      closing.clear();
      reply.resolve(true);
    });
  }

  std::string identifier_;
  // Set in initialise and used to reach the blocking pool for opens and closes.
  Runtime* runtime_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<DatabaseWorker>, std::less<>> databases_;
  std::map<std::string, std::vector<Reply>, std::less<>> opening_;
};

}  // namespace

// Each call builds a separate bridge with its own maps and limit.
std::unique_ptr<Bridge> make_sql_bridge() { return std::make_unique<SqlBridge>(); }

}  // namespace vexo::platform
