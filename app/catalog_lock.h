// The catalogue's lock: an advisory lock on entry 13 + entry 5 + ".lck" on a file drive (the
// image itself on a diskette drive). Every change is made under the exclusive lock; programs
// that only read hold the shared lock while they read.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace qz9 {

struct Context;
struct ParameterTable;

inline constexpr const char* CatalogInUseText = "The catalog is in use by another program.";
// How long a screen program and a batch program wait for the lock before they say so.
inline constexpr int ScreenLockWaitMs = 5000;
inline constexpr int BatchLockWaitMs = 30000;

std::string LockFileName(const ParameterTable& table);
// What to say when a lock was not had: the reason naming the lock file, or CatalogInUseText
// when another program keeps it.
std::string LockFailureText(const Context& p);

// The lock for a screen program: after 5 seconds, CatalogInUseText on row 25 with Enter to
// try again and Esc to cancel. Nothing (and LastKey 27) when the user cancelled.
std::unique_ptr<FileLock> LockCatalog(Context& p, LockMode mode);
// The lock for a batch program: waits up to waitMs; nothing when it was not had.
std::unique_ptr<FileLock> LockCatalogWaiting(Context& p, LockMode mode, int waitMs = BatchLockWaitMs);

}  // namespace qz9
