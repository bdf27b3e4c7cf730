// Round trips through the desktop front-end, against the floor of a WebKit message handler that
// answers at once, in the same view and page. Run it through bench/desktop/run.
//
// Latency is taken on the native side: in a loop of sequential calls, the time from one call's
// arrival to the next one's is exactly one round trip (page → native → answer → page → next
// call). The page's clock is coarsened to whole milliseconds, so it only times the throughput runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/bridges/bridges.hpp"
#include "platform/shell/shell.hpp"
#include "platform/webview_gtk/desktop_frontend.hpp"
#include "src/lib/commands.hpp"
#include "src/network/network_manager.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vexo::platform::Json;

// The three kinds of call take turns in short blocks, so that a busy machine slows each alike.
// BENCH_QUICK=1 (scripts/bench --quick) runs a tenth of a round, only to show that it still works.
const bool kQuick = std::getenv("BENCH_QUICK") != nullptr && std::string_view(std::getenv("BENCH_QUICK")) == "1";
const int kRounds = kQuick ? 1 : 10;
const int kSequentialCalls = kQuick ? 100 : 1'000;  // per kind and round: 10,000 in all
const int kWarmupCalls = kQuick ? 10 : 50;          // before each block, not counted
const int kThroughputCalls = kQuick ? 400 : 4'000;  // per kind and round
constexpr int kInFlight = 100;
constexpr double kMedianTarget = 1.2;
constexpr double kThroughputTarget = 30'000;

// Runs in the page once it has loaded: each sequential block is announced, then run; the
// throughput figures come back with the report.
constexpr const char* kBenchScript = R"js((() => {
  const invoke = window.__VEXO_INVOKE__;
  const floor = window.webkit.messageHandlers.floor;
  const key = 'not used by the floor handler';
  const calls = {
    floor: () => floor.postMessage(JSON.stringify({ key, cmd: 'get_network_status', args: {} })),
    command: () => invoke('get_network_status', {}),
    sql: () => invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query: 'SELECT 1 AS one', values: [] }),
  };
  const phase = (name) => invoke('plugin:bench|phase', { name });
  const sequential = async (call, count) => {
    for (let i = 0; i < count; i++) await call();
  };
  const inFlight = async (call, total, width) => {
    let started = 0;
    const lane = async () => {
      while (started < total) {
        started += 1;
        await call();
      }
    };
    const begin = performance.now();
    await Promise.all(Array.from({ length: width }, lane));
    return total / ((performance.now() - begin) / 1000);
  };
  // The interface sets up its database as it starts: the measuring waits until that is over.
  const setUpFinished = async () => {
    for (;;) {
      const rows = await invoke('plugin:sql|select', { db: 'sqlite:vexo.db', query: SET_UP_FINISHED, values: [] }).catch(() => []);
      if (rows[0]?.n === 1) return;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  const run = async () => {
    await invoke('plugin:sql|load', { db: 'sqlite:vexo.db' });
    await setUpFinished();
    const names = Object.keys(calls);
    const seconds = Object.fromEntries(names.map((name) => [name, 0]));
    for (let round = 0; round < ROUNDS; round++) {
      for (const name of names) {
        await sequential(calls[name], WARMUP);
        await phase(name);
        await sequential(calls[name], SEQUENTIAL);
        await phase('');
        seconds[name] += THROUGHPUT / (await inFlight(calls[name], THROUGHPUT, IN_FLIGHT));
      }
    }
    const throughput = Object.fromEntries(names.map((name) => [name, (ROUNDS * THROUGHPUT) / seconds[name]]));
    await invoke('plugin:bench|report', { throughput });
  };
  window.addEventListener('load', () => {
    run().catch((error) => invoke('plugin:bench|report', { error: String(error?.message ?? error) }));
  }, { once: true });
})();)js";

std::string bench_script() {
  std::string script = kBenchScript;
  auto put = [&](const std::string& name, int value) {
    for (auto at = script.find(name); at != std::string::npos; at = script.find(name))
      script.replace(at, name.size(), std::to_string(value));
  };
  put("ROUNDS", kRounds);
  put("WARMUP", kWarmupCalls);
  put("SEQUENTIAL", kSequentialCalls);
  put("THROUGHPUT", kThroughputCalls);
  put("IN_FLIGHT", kInFlight);
  const char* set_up_finished = std::getenv("VEXO_SET_UP_FINISHED");
  std::string quoted = Json(set_up_finished == nullptr ? "" : set_up_finished).dump();
  script.replace(script.find("SET_UP_FINISHED"), std::string_view("SET_UP_FINISHED").size(), quoted);
  return script;
}

struct Figures {
  double median_us = 0, p99_us = 0;
  std::size_t samples = 0;
};

// Round-trip times of the announced blocks, by kind. In a block of sequential calls each arrival
// after the first closes one round trip; the announcement that ends a block closes its last.
class Recorder {
 public:
  void set_phase(std::string name) {
    phase_ = std::move(name);
    last_.reset();
    channel_ = g_quark_from_string(phase_ == "floor" ? "floor" : "vexo");
  }
  void arrived(GQuark channel) {
    if (phase_.empty() || channel != channel_) return;
    auto now = Clock::now();
    if (last_) gaps_[phase_].push_back(std::chrono::duration<double, std::micro>(now - *last_).count());
    last_ = now;
  }
  void end_block() {
    if (phase_.empty() || !last_) return;
    if (channel_ == g_quark_from_string("vexo")) return;  // the announcement was stamped already
    // The floor's block ends on the other channel: its last round trip closes here.
    gaps_[phase_].push_back(std::chrono::duration<double, std::micro>(Clock::now() - *last_).count());
  }

  Figures figures(const std::string& phase) {
    auto& gaps = gaps_[phase];
    if (gaps.empty()) return {};
    std::sort(gaps.begin(), gaps.end());
    return {gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.size()};
  }

 private:
  std::string phase_;
  GQuark channel_ = 0;
  std::optional<Clock::time_point> last_;
  std::map<std::string, std::vector<double>> gaps_;
};

Recorder recorder;
Json report;

void close_windows() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr; at = at->next) gtk_widget_destroy(GTK_WIDGET(at->data));
  g_list_free(windows);
}

// The page-side driver of the run and its two native ends: phase announcements and the report.
class BenchBridge final : public vexo::platform::Bridge {
 public:
  std::string_view name() const override { return "bench"; }
  std::string page_script() const override { return bench_script(); }
  bool call(std::string_view operation, vexo::platform::Invocation& call) override {
    if (operation == "phase") {
      recorder.end_block();
      recorder.set_phase(call.args.value("name", ""));
      call.reply.resolve(nullptr);
    } else if (operation == "report") {
      report = call.args;
      call.reply.resolve(nullptr);
      close_windows();
    } else {
      return false;
    }
    return true;
  }
};

// Every script message of the page, floor or not, is stamped before any handler runs.
gboolean stamp_arrival(GSignalInvocationHint* hint, guint, const GValue*, gpointer) {
  recorder.arrived(hint->detail);
  return TRUE;
}

gboolean answer_at_once(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// The floor handler goes into the window's own view, beside the front-end's channel.
void add_floor_handler() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr; at = at->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(at->data));
    if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) continue;
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(child));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "floor", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::floor", G_CALLBACK(answer_at_once), nullptr);
  }
  g_list_free(windows);
  guint signal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
  g_signal_add_emission_hook(signal, 0, stamp_arrival, nullptr, nullptr);
}

vexo::platform::AppConfig bench_config() {
  vexo::platform::AppConfig config;
  config.product_name = "VEXO";
  config.version = "0.1.0";
  config.identifier = "org.brackenfold.vexo";
  config.window = {"main", "index.html", "VEXO desktop round trips", 1000, 680, 800, 560, 1440, 960, true, false};
  config.bridge_settings = {{"sql", {{"preload", {"sqlite:vexo.db"}}}}};
  for (const char* operation : {"load", "execute", "select"}) config.permissions.push_back({"main", "sql", operation});
  for (const char* operation : {"phase", "report"}) config.permissions.push_back({"main", "bench", operation});
  config.assets = vexo::platform::kAssets;
  return config;
}

void print_row(const char* what, const Figures& f, double throughput) {
  std::printf("%-28s %10.1f %10.1f %14.0f %10zu\n", what, f.median_us, f.p99_us, throughput, f.samples);
}

}  // namespace

int main() {
  if (std::getenv("VEXO_SET_UP_FINISHED") == nullptr) {
    std::fprintf(stderr, "desktop bench: VEXO_SET_UP_FINISHED is not set; run it through bench/desktop/run\n");
    return 1;
  }
  vexo::platform::Shell shell(vexo::platform::make_desktop_frontend());
  shell.register_bridge(vexo::platform::make_sql_bridge());
  shell.register_bridge(std::make_unique<BenchBridge>());
  shell.manage(std::make_shared<vexo::network::NetworkManager>());
  shell.set_command_handler(vexo::dispatch_command);
  try {
    shell.build(bench_config());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "desktop bench: %s\n", e.what());
    return 1;
  }
  add_floor_handler();
  g_timeout_add_seconds(
      600,
      [](gpointer) -> gboolean {
        std::fprintf(stderr, "desktop bench: no report after 600 s\n");
        std::exit(1);
      },
      nullptr);
  shell.run();

  if (report.contains("error")) {
    std::fprintf(stderr, "desktop bench: %s\n", report["error"].get<std::string>().c_str());
    return 1;
  }
  const Json& throughput = report["throughput"];
  Figures floor = recorder.figures("floor"), command = recorder.figures("command"), sql = recorder.figures("sql");
  std::printf("%-28s %10s %10s %14s %10s\n", "round trip", "median µs", "p99 µs", "calls/s @100", "samples");
  print_row("raw WebKit message (floor)", floor, throughput["floor"].get<double>());
  print_row("get_network_status", command, throughput["command"].get<double>());
  print_row("plugin:sql|select, one row", sql, throughput["sql"].get<double>());
  double ratio = command.median_us / floor.median_us;
  double command_rate = throughput["command"].get<double>();
  double floor_rate = throughput["floor"].get<double>();
  std::printf("\ncommand median / floor median: %.2f× (target ≤ %.1f×): %s\n", ratio, kMedianTarget,
              ratio <= kMedianTarget ? "met" : "MISSED");
  std::printf("command throughput with %d in flight: %.0f calls/s, %.2f× the floor's %.0f (target ≥ %.0f): %s\n",
              kInFlight, command_rate, command_rate / floor_rate, floor_rate, kThroughputTarget,
              command_rate >= kThroughputTarget ? "met" : "MISSED");
  return 0;
}
