// Starting a companion program in place of this one: found on its drive, run with the
// machine options, or refused with the program still running.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host_test_support.h"
#include "platform/drives.h"
#include "platform/host/host_machine.h"
#include "platform/host/posix_fs.h"
#include "platform/program_file.h"

namespace qz9 {
namespace {

// The passed-on values hold spaces and a pipe sign, so an argument split or read by a shell on its
// way would show in what the companion receives.
MachineOptions Options() {
  MachineOptions o;
  o.dos = 1;
  o.passOn = {"--drive", "A=/some where/disk.img", "--dos", "1", "--printer", "|lp -o raw"};
  return o;
}

TEST(HostLauncher, AnswersTheDosVersionOfTheOptions) {
  // 1 differs from the 2 that default options give, so a fixed answer would fail one of the two
  // checks.
  EXPECT_EQ(HostLauncher(Options(), nullptr).DosVersionQuery(), 1);
  EXPECT_EQ(HostLauncher(MachineOptions{}, nullptr).DosVersionQuery(), 2);
}

TEST(HostLauncher, AFileThatCannotRunIsRefused) {
  test::TempFolder dir;
  // Written with mode 0644, so it has no execute permission; the later calls try a missing path
  // and a folder.
  test::WriteHostFile(dir.Path("QZ9-ADD.EXE"), "MZ\x90\x00", false);
  HostLauncher launcher(Options(), nullptr);
  EXPECT_FALSE(launcher.StartProgram(dir.Path("QZ9-ADD.EXE")));
  EXPECT_FALSE(launcher.StartProgram(dir.Path("missing")));
  EXPECT_FALSE(launcher.StartProgram(dir.path.string()));
}

TEST(HostLauncher, TheCompanionFoundOnItsDriveGetsTheMachineOptions) {
  test::TempFolder dir;
  std::string args = dir.Path("args");
  // A host companion, spelled in lower case, without the extension.
  test::WriteHostFile(dir.Path("qz9-srt"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + "'\n", true);
  PosixFs fs;
  Drives drives(fs, 2);
  drives.MapFolder('C', dir.path.string());
  std::optional<std::string> path = FindProgramFile(drives, "C:QZ9-SRT");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.Path("qz9-srt"));

  // A start that succeeds replaces the calling process, so it happens in a child and the test
  // lives on to check the result.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HostLauncher launcher(Options(), nullptr);
    launcher.StartProgram(*path);
    ::_exit(99);  // only when the start failed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 0 is the script's own status; 99 would mean StartProgram had returned.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // One line per argument: six in, six out, in order, with "A=/some where/disk.img" still whole.
  EXPECT_EQ(test::ReadHostFile(args), "--drive\nA=/some where/disk.img\n--dos\n1\n--printer\n|lp -o raw\n");
}

// EXPECT_EXIT runs the call in a child process and matches its stderr against the pattern.
TEST(HostLauncher, FatalPrintsOneLineAndEndsWithStatusTwo) {
  EXPECT_EXIT(HostLauncher(Options(), nullptr).Fatal("QZ9.DT2: the disk index is damaged"), testing::ExitedWithCode(2),
              "^qz9-read: QZ9.DT2: the disk index is damaged\n$");
}

}  // namespace
}  // namespace qz9
