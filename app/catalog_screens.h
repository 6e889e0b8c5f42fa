// The catalogue's screens: the index's drive prompt, the insert-the-data-disk prompt and the
// message of a change that was not made, around the store's operations.
#pragma once

#include <string>

namespace qz9 {

struct Context;

// The insert-the-data-disk prompt at row 25, column 15, and its wait; false on Esc.
bool AskForDataDisk(Context& p);
// A message at row 24 and a pause at the bottom, for a change that was not made.
void ShowNotChanged(Context& p, const std::string& text);

// Opens the record file with the insert-the-data-disk prompt. LastKey 27 when cancelled.
void OpenCatalog(Context& p);
// Start-up step 10: the index from the data drive, with the drive prompt; damage -> Fatal.
// False when the user gave up at the lock's question (the index is left empty).
bool LoadDiskIndex(Context& p);
// Rewrites the index (and commits the operation's record file with it).
void SaveDiskIndex(Context& p);

}  // namespace qz9
