/*
 * Installs a copy of SQLite's default VFS under another name as the new default, changing only
 * xOpen. Each file later opened through the default VFS is then wrapped: writes and syncs go
 * through recorders that tally per file name, and every other call passes to the real file. Tests
 * read the tallies by name suffix, such as -wal. The object must exist before the connections it
 * should watch are opened, and its destructor makes the real VFS the default again.
 */
#pragma once

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <sqlite3.h>

namespace vexo::testing {

// Wraps the default SQLite file system for the life of the object and records, per file, the
// writes made since that file was last synced: what a power cut would take back. Every connection
// opened meanwhile in this process uses it.
class SyncRecordingVfs {
 public:
  SyncRecordingVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    // Copying the real VFS keeps its other operations; only the name, the per-file size, the app
    // data pointer and xOpen differ.
    vfs_ = *real_;
    // SQLite allocates szOsFile bytes for each open file, so the File header and the real file's
    // own storage sit back to back; real() relies on this layout.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.zName = "sync-recording";
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    // The second argument makes this the default VFS, which connections opened without a VFS name
    // use.
    sqlite3_vfs_register(&vfs_, 1);
  }
  SyncRecordingVfs(const SyncRecordingVfs&) = delete;
  SyncRecordingVfs& operator=(const SyncRecordingVfs&) = delete;
  ~SyncRecordingVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }

  // Writes to the file whose name ends in `suffix` that no sync has yet made lasting.
  int unsynced_writes(const std::string& suffix) const { return sum(suffix, &Counts::unsynced); }
  // Every write to such a file so far, synced or not.
  int writes(const std::string& suffix) const { return sum(suffix, &Counts::writes); }

 private:
  struct Counts {
    int writes = 0;
    int unsynced = 0;
  };
  // base comes first so that the sqlite3_file pointer SQLite hands back can be cast to File by
  // self().
  struct File {
    sqlite3_file base;
    SyncRecordingVfs* owner;
    // Held by pointer because the memory is raw and zeroed rather than constructed; close deletes
    // it.
    std::string* name;
    sqlite3_io_methods methods;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  // Adds up one field over every file whose name ends in suffix; the size check keeps the offset
  // from wrapping below zero.
  int sum(const std::string& suffix, int Counts::*field) const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [name, counts] : files_)
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        total += counts.*field;
    return total;
  }

  // A successful sync clears the unsynced count but leaves the total, so after one write and a
  // sync, writes is 1 and unsynced is 0.
  void record(const std::string& name, bool sync) {
    std::lock_guard lock(mutex_);
    Counts& counts = files_[name];
    if (sync) {
      counts.unsynced = 0;
    } else {
      ++counts.writes;
      ++counts.unsynced;
    }
  }

  static File* self(sqlite3_file* file) { return reinterpret_cast<File*>(file); }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* out, int flags, int* out_flags) {
    auto* owner = static_cast<SyncRecordingVfs*>(vfs->pAppData);
    File* file = self(out);
    std::memset(file, 0, sizeof(File));
    int rc = owner->real_->xOpen(owner->real_, name, file->real(), flags, out_flags);
    // When the real open fails without setting methods, base.pMethods stays null from the memset,
    // so SQLite will not call the wrapper's close.
    if (file->real()->pMethods == nullptr) return rc;
    file->owner = owner;
    // SQLite may pass no name for temporary files; those are all recorded under the empty name.
    file->name = new std::string(name ? name : "");
    file->methods = *file->real()->pMethods;
    file->methods.xClose = &close;
    file->methods.xWrite = &write;
    file->methods.xSync = &sync;
    // Captureless lambdas convert to the plain function pointers the struct holds; each forwards
    // to the real file.
    file->methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return self(f)->real()->pMethods->xRead(self(f)->real(), b, n, o);
    };
    file->methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return self(f)->real()->pMethods->xTruncate(self(f)->real(), size);
    };
    file->methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
    };
    file->methods.xLock = [](sqlite3_file* f, int level) {
      return self(f)->real()->pMethods->xLock(self(f)->real(), level);
    };
    file->methods.xUnlock = [](sqlite3_file* f, int level) {
      return self(f)->real()->pMethods->xUnlock(self(f)->real(), level);
    };
    file->methods.xCheckReservedLock = [](sqlite3_file* f, int* reserved) {
      return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), reserved);
    };
    file->methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
    };
    file->methods.xSectorSize = [](sqlite3_file* f) { return self(f)->real()->pMethods->xSectorSize(self(f)->real()); };
    file->methods.xDeviceCharacteristics = [](sqlite3_file* f) {
      return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
    };
    file->methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** mapped) {
      return self(f)->real()->pMethods->xShmMap(self(f)->real(), page, size, extend, mapped);
    };
    file->methods.xShmLock = [](sqlite3_file* f, int offset, int n, int lock_flags) {
      return self(f)->real()->pMethods->xShmLock(self(f)->real(), offset, n, lock_flags);
    };
    file->methods.xShmBarrier = [](sqlite3_file* f) { self(f)->real()->pMethods->xShmBarrier(self(f)->real()); };
    file->methods.xShmUnmap = [](sqlite3_file* f, int remove) {
      return self(f)->real()->pMethods->xShmUnmap(self(f)->real(), remove);
    };
    file->methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** fetched) {
      return self(f)->real()->pMethods->xFetch(self(f)->real(), offset, amount, fetched);
    };
    file->methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
      return self(f)->real()->pMethods->xUnfetch(self(f)->real(), offset, page);
    };
    file->base.pMethods = &file->methods;
    return rc;
  }

  static int close(sqlite3_file* f) {
    File* file = self(f);
    int rc = file->real()->pMethods->xClose(file->real());
    delete file->name;
    return rc;
  }

  static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    File* file = self(f);
    int rc = file->real()->pMethods->xWrite(file->real(), data, amount, offset);
    file->owner->record(*file->name, false);
    return rc;
  }

  static int sync(sqlite3_file* f, int flags) {
    File* file = self(f);
    int rc = file->real()->pMethods->xSync(file->real(), flags);
    // A failed sync leaves the writes counted as unsynced.
    if (rc == SQLITE_OK) file->owner->record(*file->name, true);
    return rc;
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  mutable std::mutex mutex_;
  std::map<std::string, Counts> files_;
};

}  // namespace vexo::testing
