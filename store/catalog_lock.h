// The catalogue's lock: an advisory lock on entry 13 + entry 5 + ".lck" on a file drive (the
// image itself on a diskette drive). Every change is made under the exclusive lock; programs
// that only read hold the shared lock while they read.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace qz9 {

struct Store;
struct ParameterTable;

inline constexpr const char* CatalogInUseText = "The catalog is in use by another program.";
// How long a screen program and a batch program wait for the lock before they say so.
inline constexpr int ScreenLockWaitMs = 5000;
inline constexpr int BatchLockWaitMs = 30000;

std::string LockFileName(const ParameterTable& table);
// What to say when a lock was not had: the reason naming the lock file (catalog.lockRefusal),
// or CatalogInUseText when another program keeps it.
std::string LockFailureText(const Store& p);

// The lock, waited for up to waitMs; nothing when it was not had.
std::unique_ptr<FileLock> LockCatalogWaiting(Store& p, LockMode mode, int waitMs = BatchLockWaitMs);

}  // namespace qz9
