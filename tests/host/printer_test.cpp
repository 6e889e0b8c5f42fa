// The printer: bytes appended to a file, or piped to a command; failures are answers, never
// a crash or a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/host_test_support.h"
#include "platform/host/host_machine.h"

namespace qz9 {
namespace {

// The length is given because the bytes contain a NUL, at which a plain conversion from a C string
// would stop. The literal is split after \x0f because the A that follows is a hex digit and would
// be taken into the escape.
const std::string PrinterBytes = std::string("\x1b" "M\x0f" "A:FILE.TXT  \x00\xdb\r\n", 18);

TEST(HostPrinter, AppendsExactBytesToAFile) {
  test::TempFolder dir;
  std::string path = dir.Path("LPT1.PRN");
  // The file already has a line before the first Open, so the last comparison shows that opening
  // appends and does not truncate.
  test::WriteHostFile(path, "earlier\r\n");
  HostPrinter printer(path);
  // A Write before Open answers false and must leave no bytes behind; the exact comparison at the
  // end would show them.
  EXPECT_FALSE(printer.Write("not open"));
  ASSERT_TRUE(printer.Open());
  EXPECT_TRUE(printer.Write(PrinterBytes));
  EXPECT_TRUE(printer.Write("second\r\n"));
  EXPECT_TRUE(printer.Finish());
  ASSERT_TRUE(printer.Open());  // a second print goes behind the first
  EXPECT_TRUE(printer.Write("\x0c"));
  printer.Close();
  EXPECT_EQ(test::ReadHostFile(path), "earlier\r\n" + PrinterBytes + "second\r\n\x0c");
}

TEST(HostPrinter, FileThatCannotBeOpenedOrWritten) {
  test::TempFolder dir;
  // The parent folder does not exist, so the file cannot be created and Open itself has to answer
  // false.
  HostPrinter missingFolder(dir.Path("no-such-folder/LPT1.PRN"));
  EXPECT_FALSE(missingFolder.Open());
  EXPECT_FALSE(missingFolder.Write("x"));
  // /dev/full opens normally and refuses each write with "no space left", so the failure first
  // shows in Write and again in Finish.
  HostPrinter full("/dev/full");
  ASSERT_TRUE(full.Open());
  EXPECT_FALSE(full.Write("a line for a full disk\r\n"));
  EXPECT_FALSE(full.Write("and the next"));
  EXPECT_FALSE(full.Finish());
}

// A FIFO named as the printer is refused at once, whether or not something reads it: a pipe is
// the |COMMAND form's. Opening it never waits for a reader.
TEST(HostPrinter, AFifoIsRefusedWithoutWaitingForAReader) {
  test::TempFolder dir;
  std::string fifo = dir.Path("printer.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening a FIFO for writing normally blocks until a reader comes, so the call runs under a
  // limit of 5000 ms and a hang becomes a failed test.
  EXPECT_EQ(test::AnswerWithin(5000, [&] { return !HostPrinter(fifo).Open(); }), true) << "no reader";
  // O_NONBLOCK lets the read end open although no writer exists.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(test::AnswerWithin(5000,
                               [&] {
                                 HostPrinter printer(fifo);
                                 return !printer.Open() && !printer.Write("x");
                               }),
            true)
      << "a reader waiting";
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
}

TEST(HostPrinter, PipesBytesToACommand) {
  test::TempFolder dir;
  std::string out = dir.Path("printed");
  HostPrinter printer("|cat > '" + out + "'");
  ASSERT_TRUE(printer.Open());
  EXPECT_TRUE(printer.Write(PrinterBytes));
  // A Linux pipe holds 65536 bytes by default, so 100000 bytes pass only while the command is
  // reading.
  EXPECT_TRUE(printer.Write(std::string(100000, 'x')));  // more than a pipe holds at once
  EXPECT_TRUE(printer.Finish());
  EXPECT_EQ(test::ReadHostFile(out), PrinterBytes + std::string(100000, 'x'));
}

TEST(HostPrinter, FailingCommandsAreFailures) {
  HostPrinter::Limits quick{500, 2000};
  {
    SCOPED_TRACE("a command that ends at once, unread");
    HostPrinter printer("|exit 3", quick);
    ASSERT_TRUE(printer.Open());
    // 1 << 20 is 1048576 bytes, far more than the pipe takes in, so Write cannot succeed merely by
    // filling the buffer before the command ends.
    EXPECT_FALSE(printer.Write(std::string(1 << 20, 'x')));
    EXPECT_FALSE(printer.Finish());
  }
  {
    SCOPED_TRACE("a command that reads everything, then fails");
    HostPrinter printer("|cat > /dev/null; exit 4", quick);
    ASSERT_TRUE(printer.Open());
    EXPECT_TRUE(printer.Write("a page"));
    EXPECT_FALSE(printer.Finish());
  }
  {
    SCOPED_TRACE("a command that does not exist");
    HostPrinter printer("|no-such-printer-command-qz9", quick);
    ASSERT_TRUE(printer.Open());
    // The answer is not checked: the few bytes may enter the pipe before the shell gives up, or
    // may not. Finish has to report the failure either way.
    printer.Write("a page");
    EXPECT_FALSE(printer.Finish());
  }
}

TEST(HostPrinter, ACommandThatStopsReadingDoesNotHang) {
  HostPrinter printer("|exec sleep 2", HostPrinter::Limits{200, 200});
  ASSERT_TRUE(printer.Open());
  EXPECT_FALSE(printer.Write(std::string(1 << 20, 'x')));
  EXPECT_FALSE(printer.Finish());
}

}  // namespace
}  // namespace qz9
