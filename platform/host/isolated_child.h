// Work that may crash or hang on what it is given (a library not robust against damaged
// files) run in a child process of its own, with a time limit: the parent gets the child's
// reply, or nothing, never the crash or the hang.
#pragma once

#include <functional>
#include <optional>

#include "platform/machine.h"

namespace qz9 {

// Runs work in a forked child that dies with the parent, whose output goes nowhere and whose
// faults (signals, a sanitizer's report) end it alone; seconds bound the whole run. The reply
// is the bytes work returned; nothing when the child could not be made, failed or ran late.
// Writes all of the bytes to a descriptor, through interruptions; false when it cannot.
bool WriteAll(int fd, const void* data, std::size_t size);

std::optional<Bytes> RunIsolated(const std::function<Bytes()>& work, int seconds);

}  // namespace qz9
