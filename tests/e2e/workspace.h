// A temporary work folder per test: the program drive with the shipped parameter file,
// diskette images made by mkfs.fat and mtools, and the shell commands that check them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "terminal.h"

namespace qz9::e2e {

struct CommandResult {
  int status = -1;     // exit status, -1 when the command did not end normally
  std::string output;  // standard output and standard error together
};

// Runs a shell command line (sh -c) with mtools' geometry checks off.
CommandResult RunCommand(const std::string& commandLine);
// Single-quotes a word for the shell.
std::string ShellQuote(const std::string& word);

struct ImageFile {
  std::string name;     // DOS name, e.g. "README.TXT"
  std::string content;  // bytes
};

struct ImageLayout {
  int kilobytes = 360;            // 160, 180, 320, 360, 720, 1200, 1440, 2880, or 1680 (21 sectors a track)
  std::string label;              // volume label, none when empty
  std::vector<ImageFile> files;   // root directory files
  std::vector<std::string> subdirectories;
};

class Workspace {
 public:
  Workspace();   // a fresh folder under the temporary directory
  ~Workspace();  // removed with everything in it
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& Root() const { return root_; }
  // A folder below the root (created), e.g. the program drive "c".
  std::string Folder(const std::string& name);
  std::string PathOf(const std::string& relative) const { return root_ + "/" + relative; }

  // Copies the shipped parameter file into a folder, as QZ9-PGM.DTA.
  void PlaceParameterFile(const std::string& folder);
  // The shipped parameter file with some of its 48 lines (numbered from 1) replaced
  // by a quoted value.
  void PlaceParameterFile(const std::string& folder, const std::vector<std::pair<int, std::string>>& changes);
  // An index file of an empty catalogue, so start-up does not ask for the data drive.
  void PlaceEmptyIndex(const std::string& folder, const std::string& baseName = "QZ9");

  void WriteFile(const std::string& relative, const std::string& bytes);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // The relative path of a file in a folder whose name matches regardless of case ("" if none).
  std::string Find(const std::string& folder, const std::string& name) const;

  // Makes a diskette image with mformat/mkfs.fat and fills it with mcopy, mmd and mlabel.
  std::string MakeImage(const std::string& relative, const ImageLayout& layout);

 private:
  std::string root_;
};

// A program's output split into its lines (without their line ends).
std::vector<std::string> Lines(const std::string& text);

// The bytes of a host file ("" when it cannot be read).
std::string ReadHostFile(const std::string& path);

// Options for qz9-read in a workspace: drive C is the folder "c", the current drive;
// extra arguments follow.
RunOptions ProgramIn(const Workspace& ws, std::vector<std::string> extraArgs = {});

}  // namespace qz9::e2e
