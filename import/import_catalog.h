// The catalogue side of an import: the files as they are now, the naming of a disk that was
// read, its add or its merge (as option 1 adds and as its update merges), and the commit.
#pragma once

#include <string>

#include "import/image_reader.h"

namespace qz9 {

struct Context;
struct Store;

struct ImageOutcome {
  enum class Status { Added, Updated, Unchanged, Skipped, Refused } status = Status::Skipped;
  std::string name;  // 8 characters; empty when the image got no name
  int entries = 0;   // added: the records written for the disk
  int added = 0;     // updated: entries appended
  int deleted = 0;   // updated: entries marked deleted
  std::string reason;
  std::string sha256;      // of the image file's bytes; empty when unknown
  bool sameImage = false;  // unchanged: a disk already catalogued was read from the same image
  bool refreshed = false;  // updated: re-read from the disk's stored image
  bool Changes() const { return status == Status::Added || status == Status::Updated; }
};

struct NamingChoices {
  bool nameFromFile = false;  // --name file
  bool update = false;        // --update
  bool descriptions = true;   // DESCRIPT.ION and FILE_ID.DIZ fill the new records
};

// Loads the index and the record file as they are now (an interrupted commit finished
// first); a missing index is a new catalogue. Empty on success, else the fault, naming the file.
// The record file is held whole with whole (changes kept in memory past the lock's hold);
// else its records are read as they are needed, under the lock the caller holds to the commit.
std::string LoadCatalog(Store& p, bool whole = false);

// Names the disk read from the image file fileName (the last part of its path) and makes its
// add or merge in memory, in p.catalog; nothing changes for an unchanged or refused disk.
// imagePath: where the image lies, as the collection file keeps it (empty: not known).
ImageOutcome PlaceDisk(Context& p, const ImageRead& read, const std::string& fileName, const NamingChoices& choices,
                       const std::string& imagePath = "");

// Merges the read into the catalogued disk named name8 as --update merges it (a refresh of
// the disk from its stored image); refused when the disk is not in the catalogue.
ImageOutcome MergeIntoDisk(Context& p, const ImageRead& read, const std::string& name8, const NamingChoices& choices);

// Writes the change PlaceDisk made with the commit of one add of qz9-read. Empty on success;
// else what failed, and the catalogue in memory is as it was before the change.
std::string CommitChange(Store& p);
// Keeps the change in memory only (a dry run): the next disk sees it.
void KeepChange(Store& p);

}  // namespace qz9
