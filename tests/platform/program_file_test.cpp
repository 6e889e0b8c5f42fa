// Finding a companion program's file on the program drive.
#include "platform/program_file.h"

#include <gtest/gtest.h>

#include "testing/memory_machine.h"

namespace qz9 {
namespace {

struct ProgramDrives {
  ProgramDrives() : drives(fs, 2) {
    fs.AddDirectory("/");
    fs.AddDirectory("/progs");
    fs.AddDirectory("/host");
    fs.AddDirectory("/both");
    fs.AddDirectory("/progs/QZ9-DIR.EXE");  // a folder is no program
    fs.Put("/progs/qz9-add.exe", "MZ");
    fs.Put("/progs/QZ9-SRT.COM", "com");
    fs.Put("/host/qz9-srt", "#!");
    fs.Put("/both/QZ9-ADD.EXE", "MZ");
    fs.Put("/both/qz9-add", "#!");
    fs.Put("/img.img", Bytes(512, 0));
    drives.MapFolder('A', "/progs");
    drives.MapFolder('B', "/host");
    drives.MapFolder('C', "/both");
    drives.AddImage('D', "/img.img");
    drives.SetCurrent('B');
  }
  MemoryFs fs;
  Drives drives;
};

TEST(FindProgramFile, ExtensionAddedAndCaseIgnored) {
  ProgramDrives d;
  struct Row {
    const char* dosName;
    std::optional<std::string> path;
  };
  for (const Row& r : std::vector<Row>{
           {"A:QZ9-ADD", "/progs/qz9-add.exe"},
           {"a:Qz9-Add", "/progs/qz9-add.exe"},
           {"A:QZ9-ADD.EXE", "/progs/qz9-add.exe"},
           {"A:QZ9-SRT.COM", "/progs/QZ9-SRT.COM"},
           {"A:QZ9-SRT", std::nullopt},  // only .EXE is supplied
           {"A:QZ9-DIR", std::nullopt},
           {"B:QZ9-SRT", "/host/qz9-srt"},  // a host program without the extension
           {"QZ9-SRT", "/host/qz9-srt"},    // the current drive
           {"B:QZ9-SRT.EXE", std::nullopt},
           {"C:QZ9-ADD", "/both/QZ9-ADD.EXE"},  // the .EXE comes first
           {"D:QZ9-ADD", std::nullopt},         // a diskette drive
           {"E:QZ9-ADD", std::nullopt},         // not mapped
           {"1:QZ9-ADD", std::nullopt},
           {"A:../host/qz9-srt", std::nullopt},
           {"A:", std::nullopt},
       }) {
    SCOPED_TRACE(r.dosName);
    EXPECT_EQ(FindProgramFile(d.drives, r.dosName), r.path);
  }
}

// Every file that may hold the program, in the order to try them: one that cannot be started
// does not hide the next.
TEST(FindProgramFiles, TheExeThenTheHostProgram) {
  ProgramDrives d;
  struct Row {
    const char* dosName;
    std::vector<std::string> paths;
  };
  for (const Row& r : std::vector<Row>{
           {"C:QZ9-ADD", {"/both/QZ9-ADD.EXE", "/both/qz9-add"}},
           {"C:QZ9-ADD.EXE", {"/both/QZ9-ADD.EXE"}},
           {"A:QZ9-ADD", {"/progs/qz9-add.exe"}},
           {"B:QZ9-SRT", {"/host/qz9-srt"}},
           {"A:QZ9-DIR", {}},
           {"D:QZ9-ADD", {}},
           {"E:QZ9-ADD", {}},
       }) {
    SCOPED_TRACE(r.dosName);
    EXPECT_EQ(FindProgramFiles(d.drives, r.dosName), r.paths);
  }
}

}  // namespace
}  // namespace qz9
