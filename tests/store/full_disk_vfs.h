// A full disk under a real SQLite file: registered as SQLite's default file
// layer, it passes every call on to the real one, except that once the disk
// is full a write that would make a file longer fails with SQLITE_FULL, as
// the real layer fails it when the file system answers ENOSPC. Writes within
// a file's length still land, as they do on a full disk, so SQLite's own
// rollback of a refused commit works as it would on the device.
//
// Installed before the results database is opened; the connection keeps the
// layer it was opened with.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace testing_support {

class FullDiskVfs {
 public:
  FullDiskVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "kalvor-full-disk";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    methods_ = {};
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDiskVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  // The disk takes `growingWrites` more writes that lengthen a file, then
  // refuses every further one; -1: room again.
  void FillAfter(int growingWrites) { budget_ = growingWrites; }
  void MakeRoom() { budget_ = -1; }
  // Lengthening writes refused so far.
  int Refused() const { return refused_; }

 private:
  struct File {
    sqlite3_file base;       // our methods
    sqlite3_file* real;      // the real layer's file, right behind this one
    FullDiskVfs* disk;
  };

  bool Allow() {
    int b = budget_.load();
    while (b > 0 && !budget_.compare_exchange_weak(b, b - 1)) {
    }
    if (b != 0) return true;
    ++refused_;
    return false;
  }

  static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<FullDiskVfs*>(vfs->pAppData);
    File* f = Of(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->disk = self;
    f->base.pMethods = nullptr;
    const int rc = self->base_->xOpen(self->base_, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) return rc;
    self->Wrap(*f->real->pMethods);
    f->base.pMethods = &self->methods_;
    return SQLITE_OK;
  }

  void Wrap(const sqlite3_io_methods& real) {
    if (methods_.iVersion != 0) return;
    methods_ = real;
    // Only the calls of the first version are passed on: the shared-memory
    // and memory-map calls belong to WAL and mmap, which the program's
    // connection does not use.
    methods_.iVersion = 1;
    methods_.xClose = [](sqlite3_file* f) { return Of(f)->real->pMethods->xClose(Of(f)->real); };
    methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
      return Of(f)->real->pMethods->xRead(Of(f)->real, b, n, at);
    };
    methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
      File* me = Of(f);
      sqlite3_int64 size = 0;
      if (me->real->pMethods->xFileSize(me->real, &size) == SQLITE_OK && at + n > size && !me->disk->Allow())
        return SQLITE_FULL;
      return me->real->pMethods->xWrite(me->real, b, n, at);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 to) {
      File* me = Of(f);
      sqlite3_int64 size = 0;
      if (me->real->pMethods->xFileSize(me->real, &size) == SQLITE_OK && to > size && !me->disk->Allow())
        return SQLITE_FULL;
      return me->real->pMethods->xTruncate(me->real, to);
    };
    methods_.xSync = [](sqlite3_file* f, int flags) { return Of(f)->real->pMethods->xSync(Of(f)->real, flags); };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return Of(f)->real->pMethods->xFileSize(Of(f)->real, size);
    };
    methods_.xLock = [](sqlite3_file* f, int l) { return Of(f)->real->pMethods->xLock(Of(f)->real, l); };
    methods_.xUnlock = [](sqlite3_file* f, int l) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, l); };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out);
    };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      // Growing the file ahead of its writes is a lengthening write too.
      if (op == SQLITE_FCNTL_SIZE_HINT) {
        File* me = Of(f);
        sqlite3_int64 size = 0;
        if (me->real->pMethods->xFileSize(me->real, &size) == SQLITE_OK &&
            *static_cast<sqlite3_int64*>(arg) > size && !me->disk->Allow())
          return SQLITE_FULL;
      }
      return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg);
    };
    methods_.xSectorSize = [](sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real);
    };
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  std::atomic<int> budget_{-1};
  std::atomic<int> refused_{0};
};

}  // namespace testing_support
