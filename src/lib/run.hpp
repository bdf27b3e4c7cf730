#pragma once

namespace vexo {

// The program's entry: `vexo` opens the window; `vexo --serve [--port N]` serves the same
// interface to a browser on loopback. Returns only when the window closes.
void run(int argc, char** argv);

}  // namespace vexo
