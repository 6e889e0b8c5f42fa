// Handing the machine to another program of the system, in either direction.
#pragma once

#include <cstddef>

namespace qz9 {

struct Context;

// Starts the program named by a parameter entry (Entry::ReadProgram, CategoriesProgram,
// SortProgram) in place of this one, with the machine options. Its file is looked for on the
// program drive, then in the folder of the running program; then, where automaticTries,
// on A:, B: and C:; then the user is asked "Which drive is NAME on?". False when the user
// gave up with Esc; it returns only then, for a started program has taken over.
bool StartProgram(Context& p, std::size_t entry, bool automaticTries);

// A companion's way out: back to the 'Disk Read' program when that started it (when the user
// gives that up too, or when the companion was started from a shell, the terminal is given
// back and this program ends).
[[noreturn]] void HandBackToRead(Context& p);

}  // namespace qz9
