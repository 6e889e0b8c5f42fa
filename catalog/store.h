// Helpers shared by the catalogue store's own files: texts, the commit of an operation,
// and the messages of a refused or failed change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

namespace qz9 {

struct Program;

// Left-justified in width, blank-padded, longer texts keep their leftmost characters.
std::string Fit(std::string_view text, std::size_t width);
// The one number-to-text rule: a blank before a non-negative number, a minus otherwise.
std::string NumberText(int n);
// The decimal value of a text: leading blanks skipped, digits after an optional sign.
long Value(std::string_view text);
// A number right-justified in 5 characters, the sign position included (index ranges).
std::string RangeText(int n);

// The commit's file names on the data drive: the record file and the index written in
// full under temporary names, and the marker whose presence decides the commit.
std::string PendingRecordFileName(const Context& p);
std::string PendingIndexFileName(const Context& p);
std::string CommitMarkerName(const Context& p);

// Writes the operation's record file (when given) and the index so that both change
// together or neither does. Empty on success, else what failed.
std::string CommitCatalog(Context& p, const Bytes* records, const Bytes& index);
// Rolls a half-done commit forward (marker present) or back (no marker).
// False when a marker is left that could not be finished.
bool FinishPendingCommit(Context& p);

// The insert-the-data-disk prompt at row 25, column 15, and its wait; false on Esc.
bool AskForDataDisk(Context& p);
// A message at row 24 and a pause at the bottom, for a change that was not made.
void ShowNotChanged(Context& p, const std::string& text);
// Puts the disk index back as the running operation found it and drops its record changes.
void AbandonOperation(Context& p);

// Completes the text of the entry the running add or update made (name, disk type, free
// space) from the disk just read.
void CompleteCurrentText(Program& p);
// The tail of an add and of an update: end marker, index text, close, save.
void FinishDiskChange(Program& p, int entry);

}  // namespace qz9
