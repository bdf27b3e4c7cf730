// Forwarded statements: a host and its workstations in one process over loopback, each
// statement on a connection of its own as the workstation sends it, against the same statement
// on the local route's long-lived connection. The host and the workstations run on runtimes of
// their own, as they would on two machines. Then the same SELECTs while further workstations keep
// 3-second statements running: those may hold up only their own connections (SELECT p99 under
// 20 ms, none failed; the program exits 1 when that is not met). Everything stays on 127.0.0.1.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>

#include "platform/bridges/sql/sqlite_connection.hpp"
#include "platform/runtime/runtime.hpp"
#include "src/database_proxy/proxy_query.hpp"
#include "src/lib/command_context.hpp"
#include "src/lib/program_config.hpp"
#include "src/network/dial.hpp"
#include "src/network/host_query.hpp"
#include "src/network/host_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vexo::platform::Json;
using vexo::database_proxy::DbQuery;
using vexo::database_proxy::QueryKind;

// BENCH_QUICK=1 (scripts/bench --quick) runs each part briefly, only to show that it still works.
const bool kQuick = std::getenv("BENCH_QUICK") != nullptr && std::string(std::getenv("BENCH_QUICK")) == "1";
const std::chrono::milliseconds kRunFor = kQuick ? std::chrono::milliseconds(200) : std::chrono::seconds(2);
constexpr double kSelectTarget = 4.0;  // forwarded SELECT p50, one client, against the floor

struct Figures {
  std::size_t statements = 0;
  std::size_t failed = 0;
  double seconds = 0;
  double p50_ms = 0, p99_ms = 0;
};

Figures summarise(std::vector<double> latencies_ms, std::size_t failed, double seconds) {
  std::sort(latencies_ms.begin(), latencies_ms.end());
  Figures f;
  f.statements = latencies_ms.size();
  f.failed = failed;
  f.seconds = seconds;
  if (!latencies_ms.empty()) {
    f.p50_ms = latencies_ms[latencies_ms.size() / 2];
    f.p99_ms = latencies_ms[std::min(latencies_ms.size() - 1, latencies_ms.size() * 99 / 100)];
  }
  return f;
}

DbQuery statement(QueryKind kind, std::int64_t n) {
  if (kind == QueryKind::Select) return {"SELECT id, name, bib FROM t WHERE id = ?", Json::array({n % 1000 + 1}), kind};
  return {"INSERT INTO t(name, bib) VALUES (?, ?)", Json::array({"runner", n}), kind};
}

// `clients` workstations, each sending its statements one after another for `run_for`.
Figures forward(vexo::platform::Runtime& workstations, const std::string& host, QueryKind kind, int clients,
                std::chrono::milliseconds run_for = kRunFor) {
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<std::size_t> failed{0};
  auto deadline = Clock::now() + run_for;
  auto client = [&](int c) -> asio::awaitable<void> {
    for (std::int64_t n = c * 1'000'000; Clock::now() < deadline; ++n) {
      auto started = Clock::now();
      try {
        auto result = co_await vexo::database_proxy::forward_query(workstations, host, statement(kind, n),
                                                                   {vexo::network::CONNECT_TIMEOUT});
        if (!result.success) ++failed;
      } catch (const std::exception&) {
        ++failed;
      }
      latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
  };
  auto started = Clock::now();
  std::vector<std::future<void>> running;
  for (int c = 0; c < clients; ++c) running.push_back(asio::co_spawn(workstations.io(), client(c), asio::use_future));
  for (auto& r : running) r.get();
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  return summarise(std::move(all), failed, seconds);
}

// A statement that runs for about `seconds` on the host: counting up a recursive sequence to a
// length measured on this machine.
DbQuery slow_statement(const std::filesystem::path& db, double seconds) {
  constexpr std::int64_t kProbe = 2'000'000;
  const std::string sql =
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < ?) SELECT max(n) AS m FROM c";
  auto started = Clock::now();
  vexo::network::run_host_query(db, {sql, Json::array({kProbe}), QueryKind::Select});
  double probe = std::chrono::duration<double>(Clock::now() - started).count();
  return {sql, Json::array({static_cast<std::int64_t>(kProbe * seconds / probe)}), QueryKind::Select};
}

struct Mixed {
  Figures selects;
  std::size_t slow_done = 0, slow_failed = 0;
};

// `select_clients` sending SELECTs for kMixedFor while `slow_clients` send `slow` one after another
// from before the first SELECT until after the last.
Mixed forward_beside_slow(vexo::platform::Runtime& workstations, const std::string& host, int select_clients,
                          int slow_clients, const DbQuery& slow) {
  const std::chrono::milliseconds kMixedFor = kQuick ? std::chrono::seconds(1) : std::chrono::seconds(5);
  std::atomic<bool> selecting{true};
  std::atomic<std::size_t> slow_done{0}, slow_failed{0};
  auto slow_client = [&]() -> asio::awaitable<void> {
    while (selecting) {
      try {
        auto result =
            co_await vexo::database_proxy::forward_query(workstations, host, slow, {vexo::network::CONNECT_TIMEOUT});
        ++(result.success ? slow_done : slow_failed);
      } catch (const std::exception&) {
        ++slow_failed;
      }
    }
  };
  std::vector<std::future<void>> slow_running;
  for (int c = 0; c < slow_clients; ++c)
    slow_running.push_back(asio::co_spawn(workstations.io(), slow_client(), asio::use_future));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every slow statement under way

  Figures selects = forward(workstations, host, QueryKind::Select, select_clients, kMixedFor);
  selecting = false;
  for (auto& r : slow_running) r.get();
  return {selects, slow_done, slow_failed};
}

Figures local(const std::filesystem::path& db, QueryKind kind) {
  vexo::platform::SqliteConnection connection(db);
  std::vector<double> latencies;
  auto deadline = Clock::now() + kRunFor;
  auto started = Clock::now();
  for (std::int64_t n = 9'000'000; Clock::now() < deadline; ++n) {
    DbQuery q = statement(kind, n);
    auto begun = Clock::now();
    if (kind == QueryKind::Select) connection.select(q.sql, q.params);
    else connection.execute(q.sql, q.params);
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
  }
  return summarise(std::move(latencies), 0, std::chrono::duration<double>(Clock::now() - started).count());
}

// Times `once` over and over for kRunFor.
template <typename Once>
Figures repeat(Once once) {
  std::vector<double> latencies;
  auto started = Clock::now();
  while (Clock::now() - started < kRunFor) {
    auto begun = Clock::now();
    once();
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
  }
  return summarise(std::move(latencies), 0, std::chrono::duration<double>(Clock::now() - started).count());
}

// Part of the floor of a forwarded statement: a loopback connection of its own that carries one
// request line and one answer line of a statement's size, with nothing between the two ends.
Figures bare_exchange() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  auto endpoint = acceptor.local_endpoint();
  std::atomic<bool> done{false};
  std::thread answering([&] {
    while (!done) {
      asio::ip::tcp::socket peer(io);
      acceptor.accept(peer);
      std::string line;
      asio::error_code error;
      asio::read_until(peer, asio::dynamic_buffer(line), '\n', error);
      if (!error)
        asio::write(peer,
                    asio::buffer(R"({"success":true,"rows":[{"bib":7,"id":7,"name":"runner"}]})"
                                 "\n"),
                    error);
    }
  });
  const std::string request = R"({"sql":"SELECT id, name, bib FROM t WHERE id = ?","params":[7],"kind":"select"})"
                              "\n";
  auto figures = repeat([&] {
    asio::ip::tcp::socket socket(io);
    socket.connect(endpoint);
    asio::write(socket, asio::buffer(request));
    std::string answer;
    asio::read_until(socket, asio::dynamic_buffer(answer), '\n');
  });
  done = true;
  asio::ip::tcp::socket(io).connect(endpoint);  // wakes the answering thread to see `done`
  answering.join();
  return figures;
}

// The other part: a SQLite connection opened for the one statement and closed after it.
Figures bare_sqlite(const std::filesystem::path& db) {
  std::int64_t n = 0;
  return repeat([&] {
    vexo::platform::SqliteConnection connection(db);
    DbQuery q = statement(QueryKind::Select, n++);
    connection.select(q.sql, q.params);
  });
}

void report(const char* what, const Figures& f) {
  std::printf("%-34s %8zu statements  %9.0f /s  p50 %6.3f ms  p99 %6.3f ms  failed %zu\n", what, f.statements,
              static_cast<double>(f.statements) / f.seconds, f.p50_ms, f.p99_ms, f.failed);
}

}  // namespace

int main() {
  auto scratch = std::filesystem::temp_directory_path() / ("vexo-lan-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
  setenv(vexo::network::HOST_BIND_VARIABLE, "127.0.0.1", 1);
  auto manager = std::make_shared<vexo::network::NetworkManager>();
  // Sized as the program's, as the two programs on either end would be.
  vexo::platform::Runtime host_runtime;
  vexo::platform::Runtime workstation_runtime;

  vexo::CommandContext start("start_as_host", Json{{"port", 0}}, manager, host_runtime);
  asio::co_spawn(host_runtime.io(), vexo::network::start_as_host(start), asio::use_future).get();
  auto port = asio::co_spawn(
                  host_runtime.io(),
                  [&]() -> asio::awaitable<std::uint16_t> {
                    auto task = co_await manager->server_task.read();
                    co_return (*task)->local_endpoint.port();
                  },
                  asio::use_future)
                  .get();
  std::string host = "127.0.0.1:" + std::to_string(port);

  auto db = scratch / vexo::APPLICATION_IDENTIFIER / "vexo.db";
  vexo::network::run_host_query(db, {"PRAGMA journal_mode=WAL", Json::array(), QueryKind::Select});
  vexo::network::run_host_query(
      db, {"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, bib INTEGER)", Json::array(), QueryKind::Execute});
  for (int i = 0; i < 1000; ++i) vexo::network::run_host_query(db, statement(QueryKind::Execute, i));

  // The host's own screens keep the file open through the SQL bridge, and they have read from it,
  // which maps the WAL index as the real host's connection has: a forwarded statement's connection
  // then closes without checkpointing the WAL and removing the -wal and -shm files.
  vexo::platform::SqliteConnection host_screens(db);
  host_screens.select("SELECT count(*) AS n FROM t", Json::array());

  // The host's diagnostics, one line per event, would dominate the figures on a terminal.
  std::fflush(stderr);
  std::freopen("/dev/null", "w", stderr);

  Figures exchange = bare_exchange();
  Figures open_select_close = bare_sqlite(db);
  report("floor: bare loopback exchange", exchange);
  report("floor: bare SQLite open/select/close", open_select_close);
  double floor_ms = exchange.p50_ms + open_select_close.p50_ms;

  Figures one_select;
  for (QueryKind kind : {QueryKind::Select, QueryKind::Execute}) {
    const char* name = kind == QueryKind::Select ? "SELECT" : "INSERT";
    for (int clients : {1, 4, 16}) {
      std::string what = std::string("forwarded ") + name + ", " + std::to_string(clients) + " client(s)";
      Figures f = forward(workstation_runtime, host, kind, clients);
      if (kind == QueryKind::Select && clients == 1) one_select = f;
      report(what.c_str(), f);
    }
    report((std::string("local route ") + name).c_str(), local(db, kind));
  }
  double ratio = one_select.p50_ms / floor_ms;
  std::printf(
      "\nforwarded SELECT, one client: p50 %.3f ms against the floor's %.3f ms (exchange + open/select/close): "
      "%.2f× (target ≤ %.0f×): %s\n",
      one_select.p50_ms, floor_ms, ratio, kSelectTarget, ratio <= kSelectTarget ? "met" : "MISSED");

  constexpr int kSelectClients = 16, kSlowClients = 8;
  constexpr double kFloorMs = 20;
  Mixed mixed =
      forward_beside_slow(workstation_runtime, host, kSelectClients, kSlowClients, slow_statement(db, kQuick ? 1 : 3));
  report("forwarded SELECT, 16 beside 8 slow", mixed.selects);
  std::printf("%-34s %8zu statements of about %d s  failed %zu\n", "  the 8 slow clients", mixed.slow_done,
              kQuick ? 1 : 3, mixed.slow_failed);
  bool met = mixed.selects.failed == 0 && mixed.selects.p99_ms < kFloorMs && mixed.slow_done > 0;
  std::printf("floor: SELECT p99 under %.0f ms and none failed beside the slow statements: %s\n", kFloorMs,
              met ? "met" : "NOT MET");

  workstation_runtime.stop();
  host_runtime.stop();
  std::filesystem::remove_all(scratch);
  if (kQuick) return mixed.selects.failed == 0 && mixed.slow_done > 0 ? 0 : 1;
  return met ? 0 : 1;
}
