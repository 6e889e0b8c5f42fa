// qz9-read's changes to the catalogue: the add or update of the disk just read, the delete of
// a disk and the purge, with their questions, progress and messages.
#pragma once

#include <string>

namespace qz9 {

struct Context;
struct Program;

// Option 1's read: the drive prompt, then the directory read on the screen.
void ReadDiskDirectory(Program& p);

// Option 1 after the disk is named: confirmation and add, or the merge of an update.
void AddDiskToCatalog(Program& p);
// The verification and marking of a delete of disk number, under its 8-character name.
void DeleteDisk(Program& p, int diskNumber, const std::string& name8);
void UpdateDiskListing(Program& p);
void PurgeCatalog(Context& p);

// Names the disk just read: the name prompt with its default, and the choice offered when the
// name is in the catalogue already (delete, update or another name).
void NameDisk(Program& p);

// Completes the text of the entry the running add or update made (name, disk type, free
// space) from the disk just read.
void CompleteCurrentText(Program& p);
// The tail of an add and of an update: end marker, index text, close, save.
void FinishDiskChange(Program& p, int entry);

}  // namespace qz9
