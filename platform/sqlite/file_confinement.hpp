#pragma once

#include <sqlite3.h>

namespace vexo::platform {

// Keeps a connection to the file it was opened on: ATTACH, DETACH and VACUUM INTO (which
// attaches its target) are refused with SQLite's "not authorized", no database may be attached,
// and extensions cannot be loaded. Every connection that runs SQL from the page or from a peer
// gets this; returns false when SQLite refused a setting (the connection must not be used then).
bool confine_to_own_file(sqlite3* db);

}  // namespace vexo::platform
