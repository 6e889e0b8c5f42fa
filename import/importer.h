// A whole run: the PATHs walked, each image read, named, added, merged or found unchanged
// under the catalogue's exclusive lock, one commit per disk; the lines and the summary.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "import/collection.h"
#include "import/import_catalog.h"
#include "import/report.h"

namespace qz9 {

struct Context;

struct ImportRequest {
  std::vector<std::string> paths;
  NamingChoices naming;
  bool dryRun = false;
  ImportFormat format = ImportFormat::Text;
  bool keepCopies = false;  // an image a catalogued disk was read from is added all the same
  bool refresh = false;     // re-read the disks whose collection rows are missing or stale
};

struct ImportOutput {
  std::FILE* out = stdout;          // a line (or JSON object) per image, and the summary
  std::FILE* err = stderr;          // messages
  Progress* progress = nullptr;     // on a terminal only
  FolderIdentity identity;          // folders with links resolved; the path itself when empty
  int lockWaitMs = 30000;           // how long the catalogue's lock is waited for
};

// Runs the import over a catalogue that the batch start-up found (or found missing, to be
// made). The exit status: 0 when every image was added, updated or unchanged, 1 otherwise.
int ImportImages(Context& p, const ImportRequest& request, ImportOutput& output);

}  // namespace qz9
