#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/native/support/temp_dir.hpp"

namespace vexo::testing {

struct NodeRun {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs `source` as an ES module in Node: how the page scripts are tried without a browser.
inline NodeRun run_node(const std::string& source) {
  TempDir dir;
  auto script = dir.path() / "script.mjs";
  std::ofstream(script) << source;
  std::string command = "node " + script.string() + " 2>&1";
  NodeRun run;
  if (FILE* node = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, node)) run.output.append(buffer, n);
    run.status = pclose(node);
  }
  return run;
}

}  // namespace vexo::testing
