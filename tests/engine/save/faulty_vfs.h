/*
 * Puts a wrapper between SQLite and the default VFS. FaultyVfs copies that VFS's function table
 * and replaces its open call, so Open wraps each file in a File whose calls go through kMethods.
 * Each call either returns an error chosen by the shared Active() faults or goes on to the real
 * file. The faults and the inner VFS are process-wide, so keep one FaultyVfs alive at a time and
 * close its connections before it is destroyed.
 */
#pragma once
// A SQLite VFS that passes everything to the default one except the faults asked for: reads
// that fail with an I/O error, writes (and growing the shared-memory index) that fail as on a
// full disk. Registered as the default while a FaultyVfs lives, so the code under test opens its
// files through it without knowing.
#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace faulty {

struct Faults {
    bool readIoError = false;  // xRead -> SQLITE_IOERR_READ
    bool diskFull = false;     // xWrite, xTruncate, xShmMap -> SQLITE_FULL
    bool readOnly = false;     // files open read-only, as a file without write permission
};

// Read on each call rather than stored per file, so a change also reaches files that are already
// open.
inline Faults& Active() {
    static Faults f;
    return f;
}

// base must stay first: SQLite sees only a sqlite3_file*, and Real() casts that same address back
// to File.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// Frees the handle that Open allocated, but only after the inner xClose has finished with it.
inline int Close(sqlite3_file* f) {
    int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
    sqlite3_free(Real(f));
    return rc;
}
inline int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
    if (Active().readIoError) return SQLITE_IOERR_READ;
    return Real(f)->pMethods->xRead(Real(f), p, n, off);
}
// The fault returns before the inner call, so no byte of the file changes.
inline int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
    if (Active().diskFull) return SQLITE_FULL;
    return Real(f)->pMethods->xWrite(Real(f), p, n, off);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (Active().diskFull) return SQLITE_FULL;
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
inline int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
inline int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
inline int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
inline int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
inline int CheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
inline int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
inline int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
inline int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// Fails whether or not extend is set, so mapping an existing region is refused too.
inline int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** pp) {
    if (Active().diskFull) return SQLITE_FULL;
    return Real(f)->pMethods->xShmMap(Real(f), pg, sz, extend, pp);
}
inline int ShmLock(sqlite3_file* f, int off, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), off, n, flags); }
inline void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
inline int ShmUnmap(sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }

// Version 2 includes the shared-memory calls that WAL needs but not xFetch, so SQLite reads pages
// through Read, where the fault can act.
inline const sqlite3_io_methods kMethods = {
    2,          Close,      Read,        Write,      Truncate,   Sync,     FileSize,
    Lock,       Unlock,     CheckReservedLock,       FileControl, SectorSize, DeviceCharacteristics,
    ShmMap,     ShmLock,    ShmBarrier,  ShmUnmap,   nullptr,    nullptr,
};

inline sqlite3_vfs*& Inner() {
    static sqlite3_vfs* v = nullptr;
    return v;
}

inline int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // CREATE is only valid with READWRITE, so both are cleared: READWRITE|CREATE (6) becomes
    // READONLY (1).
    if (Active().readOnly && (flags & SQLITE_OPEN_READWRITE))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    file->base.pMethods = nullptr;
    // Allocated separately because the inner handle's size is known only at run time.
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(Inner()->szOsFile));
    std::memset(file->real, 0, static_cast<size_t>(Inner()->szOsFile));
    int rc = Inner()->xOpen(Inner(), name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(file->real);
        return rc;
    }
    // Set only on success; SQLite does not call xClose on a file whose pMethods is null.
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

// Installs the faulty VFS as the default for its lifetime.
class FaultyVfs {
public:
    explicit FaultyVfs(Faults faults) {
        Active() = faults;
        Inner() = sqlite3_vfs_find(nullptr);
        // The copy keeps the default's other functions, such as delete and path lookup.
        vfs_ = *Inner();
        vfs_.zName = "faulty";
        vfs_.szOsFile = static_cast<int>(sizeof(File));
        vfs_.pNext = nullptr;
        vfs_.xOpen = Open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering it again with 1 makes it the default once more.
        sqlite3_vfs_register(Inner(), 1);
        Active() = {};
    }
    // SQLite keeps the address of vfs_, so the object must not be copied.
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

private:
    sqlite3_vfs vfs_{};
};

}  // namespace faulty
