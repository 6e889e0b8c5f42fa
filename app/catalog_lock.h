// The catalogue's lock as a screen program asks for it.
#pragma once

#include <memory>

#include "store/catalog_lock.h"

namespace qz9 {

struct Context;

// After a screen program's wait: LockFailureText on row 25 with Enter to try again and Esc to
// cancel (row 25 given back as it was). True to wait again; false (LastKey 27) on Esc.
bool AskToWaitForLock(Context& p);
// The lock for a screen program: after 5 seconds, the question above. Nothing (and LastKey 27)
// when the user cancelled.
std::unique_ptr<FileLock> LockCatalog(Context& p, LockMode mode);

}  // namespace qz9
