// Copying a found file out of its image, as a user does it: a 1.44M diskette made by mkfs.fat
// and mtools, a zip made by zip in one of its folders, the diskette turned into an ImageDisk
// file by dsktrans and read by qz9-import; qz9-find finds the zip's member, F5 copies it, and
// its bytes are what unzip -p gives. Then the image moved, changed, and with the file's bytes
// changed behind the catalogue's back: each refused with its message, nothing written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "screen_text.h"
#include "session.h"

namespace qz9::e2e {
namespace {

const std::string FindProgram = std::string(QZ9_PROGRAM_DIR) + "/qz9-find";
const std::string ImportProgram = std::string(QZ9_PROGRAM_DIR) + "/qz9-import";
constexpr const char* F5 = "\x1b[15~";

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class CopyOut : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v mkfs.fat mmd mcopy zip unzip dsktrans python3").status != 0)
      GTEST_SKIP() << "mkfs.fat, mtools, zip, unzip, dsktrans or python3 missing";
    ws.Folder("c");
    ws.PlaceParameterFile("c");
    const std::string root = ShellQuote(ws.Root());
    // A member made of many different bytes, so that no other part of the image holds them.
    const CommandResult made = RunCommand(
        "cd " + root + " && mkdir -p src/SUB && python3 -c 'import random; random.seed(7); "
        "open(\"src/SUB/DEEP.TXT\", \"w\").write(\"\".join(random.choice(\"abcdefghij \\n\") for _ in range(6000)))'"
        " && echo top > src/TOP.TXT && (cd src && zip -q -0 -r ../UTILS.ZIP SUB TOP.TXT)"
        " && mkfs.fat -C -n TOOLSDSK disk.img 1440 > /dev/null && mmd -i disk.img ::TOOLS"
        " && mcopy -i disk.img UTILS.ZIP ::TOOLS/UTILS.ZIP && dsktrans -itype raw -otype imd disk.img disk.imd"
        " > /dev/null 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    image = ws.PathOf("disk.imd");
    const CommandResult imported =
        RunCommand(ShellQuote(ImportProgram) + " --current C --drive C=" + ShellQuote(ws.PathOf("c")) + " " +
                   ShellQuote(image));
    ASSERT_EQ(imported.status, 0) << imported.output;
  }

  RunOptions Screen() {
    RunOptions o;
    o.program = FindProgram;
    o.args = {"--current", "C", "--drive", "C=" + ws.PathOf("c")};
    o.workDir = ws.Root();
    return o;
  }

  // The member found, F5, the proposed folder (the current drive's) taken: row 25 then.
  std::string CopyDeepOnScreen(Terminal& t) {
    t.Type("deep");
    EXPECT_TRUE(t.WaitFor([&] { return t.ScreenRow(23) == "1 file found on 1 disk"; })) << t.Describe();
    EXPECT_TRUE(t.WaitForKeyWait()) << t.Describe();
    EXPECT_EQ(t.TextAt(5, 1, 60), "DEEP    .TXT TOOLSDSK            in TOOLS\\UTILS.ZIP\\SUB\\    ") << t.Describe();
    t.Type(F5);
    EXPECT_TRUE(t.WaitForText(25, 1, "Copy to: " + ws.PathOf("c"))) << t.Describe();
    // The field drops keys typed before it starts.
    EXPECT_TRUE(t.WaitForKeyWait()) << t.Describe();
    t.Type(Enter);
    EXPECT_TRUE(t.WaitFor([&] { return t.ScreenRow(25).rfind("Copy to:", 0) != 0; })) << t.Describe();
    EXPECT_TRUE(t.WaitForKeyWait()) << t.Describe();
    std::string said = t.TextAt(25, 1, 72);
    said.erase(said.find_last_not_of(' ') + 1);
    t.Type("\x7f\x7f\x7f\x7f");
    EXPECT_TRUE(t.WaitFor([&] { return t.ScreenRow(3) == "    Find:"; })) << t.Describe();
    return said;
  }

  Workspace ws;
  std::string image;
};

TEST_F(CopyOut, F5CopiesAZipMemberInAFolderOfAnImageDiskImage) {
  Terminal t(Screen());
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  const std::string said = CopyDeepOnScreen(t);
  EXPECT_EQ(said, "Copied DEEP.TXT (6,000 bytes) to " + ws.PathOf("c") + "/DEEP.TXT");
  const CommandResult same = RunCommand("cd " + ShellQuote(ws.Root()) + " && unzip -p UTILS.ZIP SUB/DEEP.TXT | cmp - " +
                                        ShellQuote(ws.PathOf("c/DEEP.TXT")));
  EXPECT_EQ(same.status, 0) << same.output;
  // The file's time kept: the one unzip lists for the member, to the minute.
  const CommandResult listed =
      RunCommand("cd " + ShellQuote(ws.Root()) + " && unzip -Z -T UTILS.ZIP SUB/DEEP.TXT | awk '{print $7}'");
  struct stat st {};
  ASSERT_EQ(::stat(ws.PathOf("c/DEEP.TXT").c_str(), &st), 0);
  char stamp[32];
  std::tm local{};
  ::localtime_r(&st.st_mtime, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d.%H%M", &local);
  EXPECT_EQ(listed.output.substr(0, 13), stamp) << listed.output;
  // A second copy never replaces the first.
  EXPECT_EQ(CopyDeepOnScreen(t), "Copied DEEP.TXT (6,000 bytes) to " + ws.PathOf("c") + "/DEEP~2.TXT");
  EXPECT_EQ(ws.ReadFile("c/DEEP~2.TXT"), ws.ReadFile("c/DEEP.TXT"));
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
}

// A folder typed for one copy is the one proposed for the next.
TEST_F(CopyOut, F5ProposesTheFolderOfTheLastCopy) {
  ws.Folder("out");
  const std::string out = ws.PathOf("out");
  Terminal t(Screen());
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  t.Type("deep");
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(23) == "1 file found on 1 disk"; })) << t.Describe();
  EXPECT_TRUE(t.WaitForKeyWait()) << t.Describe();
  t.Type(F5);
  ASSERT_TRUE(t.WaitForText(25, 1, "Copy to: " + ws.PathOf("c"))) << t.Describe();
  EXPECT_TRUE(t.WaitForKeyWait()) << t.Describe();
  t.Type(std::string(ws.PathOf("c").size(), '\x7f') + out + Enter);
  ASSERT_TRUE(t.WaitForText(25, 1, "Copied DEEP.TXT (6,000 bytes) to " + out + "/DEEP.TXT")) << t.Describe();
  EXPECT_TRUE(t.WaitForKeyWait()) << t.Describe();
  t.Type(F5);
  ASSERT_TRUE(t.WaitForText(25, 1, "Copy to: " + out)) << t.Describe();
  EXPECT_EQ(t.TextAt(25, 10 + static_cast<int>(out.size()), 10), "          ") << t.Describe();
  EXPECT_TRUE(t.WaitForKeyWait()) << t.Describe();
  t.Type(Enter);
  ASSERT_TRUE(t.WaitForText(25, 1, "Copied DEEP.TXT (6,000 bytes) to " + out + "/DEEP~2.TXT")) << t.Describe();
  EXPECT_EQ(NamesIn(out), (std::set<std::string>{"DEEP.TXT", "DEEP~2.TXT"}));
  EXPECT_FALSE(std::filesystem::exists(ws.PathOf("c/DEEP.TXT")));
  TypeEsc(t);
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
}

// F3 twice (the records alone, then every row again) and F5: the deeper row under the bar
// is the one copied, its rows read from the catalogue as it now stands.
TEST_F(CopyOut, F5AfterF3TwiceCopiesTheFileUnderTheBar) {
  constexpr const char* F3 = "\x1bOR";
  Terminal t(Screen());
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  t.Type("deep");
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(23) == "1 file found on 1 disk"; }, 4000)) << t.Describe();
  t.Type(F3);
  EXPECT_TRUE(t.WaitFor([&] { return t.ScreenRow(23) == "No files found."; }, 4000)) << t.Describe();
  EXPECT_EQ(t.ScreenRow(5), "") << t.Describe();
  t.Type(F3);
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(23) == "1 file found on 1 disk"; }, 4000)) << t.Describe();
  t.Type("\x7f\x7f\x7f\x7f");
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenRow(3) == "    Find:"; }, 4000)) << t.Describe();
  EXPECT_EQ(CopyDeepOnScreen(t), "Copied DEEP.TXT (6,000 bytes) to " + ws.PathOf("c") + "/DEEP.TXT");
  EXPECT_EQ(RunCommand("cd " + ShellQuote(ws.Root()) + " && unzip -p UTILS.ZIP SUB/DEEP.TXT | cmp - " +
                       ShellQuote(ws.PathOf("c/DEEP.TXT"))).status, 0);
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
}

TEST_F(CopyOut, TheImageMovedOrChangedOrTheFilesBytesChangedAreRefused) {
  Terminal t(Screen());
  ASSERT_TRUE(t.WaitForText(1, 34, "KORAVEL  Find")) << t.Describe();
  const std::set<std::string> before = NamesIn(ws.PathOf("c"));
  const std::string kept = ws.ReadFile("disk.imd");
  // The image's time when it was read.
  struct stat read {};
  ASSERT_EQ(::stat(image.c_str(), &read), 0);

  // Moved away.
  std::filesystem::rename(image, image + ".moved");
  EXPECT_EQ(CopyDeepOnScreen(t), "The image is no longer at " + image + ".");
  EXPECT_EQ(NamesIn(ws.PathOf("c")), before);
  std::filesystem::rename(image + ".moved", image);

  // Another image in its place: a sector more.
  ws.WriteFile("disk.imd", kept + std::string(512, '\xF6'));
  EXPECT_EQ(CopyDeepOnScreen(t), "The image has changed since it was read.");
  EXPECT_EQ(NamesIn(ws.PathOf("c")), before);

  // The member's bytes changed inside the image, its size and time as when it was read: the
  // image passes for the one read, the file's bytes do not.
  ws.WriteFile("disk.imd", kept);
  const CommandResult changed = RunCommand(
      "cd " + ShellQuote(ws.Root()) + " && python3 -c 'import os,sys\n"
      "member = open(\"src/SUB/DEEP.TXT\", \"rb\").read()[1000:1040]\n"
      "data = bytearray(open(\"disk.imd\", \"rb\").read())\n"
      "at = data.find(member)\n"
      "assert at > 0 and data.find(member, at + 1) < 0\n"
      "data[at] ^= 1\n"
      "open(\"disk.imd\", \"r+b\").write(data)'");
  ASSERT_EQ(changed.status, 0) << changed.output;
  ASSERT_EQ(RunCommand("touch -d @" + std::to_string(read.st_mtime) + " " + ShellQuote(image)).status, 0);
  EXPECT_EQ(CopyDeepOnScreen(t), "The file's bytes do not match the catalogue.");
  EXPECT_EQ(NamesIn(ws.PathOf("c")), before);
  TypeEsc(t);
  ASSERT_TRUE(t.WaitForExit()) << t.Describe();
}

// The batch form: every file found copied, the refusals on standard error with status 1.
TEST_F(CopyOut, TheBatchFormCopiesWhatItFinds) {
  const std::string out = ws.Folder("out");
  const std::string find =
      ShellQuote(FindProgram) + " --current C --drive C=" + ShellQuote(ws.PathOf("c")) + " --copy-to " + ShellQuote(out);
  CommandResult r = RunCommand(find + " '*.txt' disk:toolsdsk");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Lines(r.output), (std::vector<std::string>{"Copied DEEP.TXT (6,000 bytes) to " + out + "/DEEP.TXT",
                                                      "Copied TOP.TXT (4 bytes) to " + out + "/TOP.TXT"}));
  EXPECT_EQ(ws.ReadFile("out/TOP.TXT"), "top\n");
  std::filesystem::rename(image, image + ".moved");
  r = RunCommand(find + " top.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "qz9-find: TOOLS\\UTILS.ZIP\\TOP.TXT on TOOLSDSK: The image is no longer at " + image + ".\n");
  EXPECT_EQ(NamesIn(out), (std::set<std::string>{"DEEP.TXT", "TOP.TXT"}));
}

// A folder that is not there, or is a file: said before the image is read, nothing made.
TEST_F(CopyOut, AFolderThatIsNotThereIsSaid) {
  ASSERT_EQ(RunCommand("echo x > " + ShellQuote(ws.PathOf("plain"))).status, 0);
  for (const std::string& folder : std::vector<std::string>{ws.PathOf("missing"), ws.PathOf("plain")}) {
    SCOPED_TRACE(folder);
    const CommandResult r = RunCommand(ShellQuote(FindProgram) + " --current C --drive C=" + ShellQuote(ws.PathOf("c")) +
                                       " --copy-to " + ShellQuote(folder) + " top.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "qz9-find: TOOLS\\UTILS.ZIP\\TOP.TXT on TOOLSDSK: There is no folder " + folder + ".\n");
  }
  EXPECT_FALSE(std::filesystem::exists(ws.PathOf("missing")));
  EXPECT_EQ(ws.ReadFile("plain"), "x\n");
}

// The same diskette as every kind of image the programs read, each in a catalogue of its own:
// raw, ImageDisk, TeleDisk and CopyQM (made by dsktrans), gzip, and a member of a zip of
// images; each copy of the zip's member equal to what unzip -p gives.
TEST_F(CopyOut, FromEveryKindOfImage) {
  const std::string root = ShellQuote(ws.Root());
  const CommandResult made = RunCommand(
      "cd " + root + " && mkdir -p kinds && cp disk.img kinds/raw.img && cp disk.imd kinds/imd.imd"
      " && dsktrans -itype raw -otype tele disk.img kinds/tele.td0 > /dev/null 2>&1"
      " && dsktrans -itype raw -otype copyqm disk.img kinds/copyqm.cqm > /dev/null 2>&1"
      " && gzip -c disk.img > kinds/gzip.img.gz && cp disk.img member.img && zip -q kinds/images.zip member.img");
  ASSERT_EQ(made.status, 0) << made.output;
  for (const std::string kind : {"raw.img", "imd.imd", "tele.td0", "copyqm.cqm", "gzip.img.gz", "images.zip"}) {
    SCOPED_TRACE(kind);
    const std::string c = ws.Folder("c-" + kind);
    ws.PlaceParameterFile("c-" + kind);
    const std::string drive = " --current C --drive C=" + ShellQuote(c);
    CommandResult r = RunCommand(ShellQuote(ImportProgram) + drive + " " + ShellQuote(ws.PathOf("kinds/" + kind)));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = ws.Folder("out-" + kind);
    r = RunCommand(ShellQuote(FindProgram) + drive + " --copy-to " + ShellQuote(out) + " deep.txt");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Copied DEEP.TXT (6,000 bytes) to " + out + "/DEEP.TXT\n");
    const CommandResult same = RunCommand("cd " + root + " && unzip -p UTILS.ZIP SUB/DEEP.TXT | cmp - " +
                                          ShellQuote(out + "/DEEP.TXT"));
    EXPECT_EQ(same.status, 0) << same.output;
  }
}

// qz9-sort on the same collection with a second diskette holding the same zip at its root:
// --duplicates content groups the files of one SHA-256 on two disks, the most wasted space
// first; --deep writes every row. Read by Python's csv module, judged by sha256sum.
TEST_F(CopyOut, SortGroupsTheSameContentOnTwoDisks) {
  const std::string root = ShellQuote(ws.Root());
  ASSERT_EQ(RunCommand("cd " + root + " && mkfs.fat -C -n OTHER other.img 1440 > /dev/null"
                       " && mcopy -i other.img UTILS.ZIP ::UTILS.ZIP").status, 0);
  const std::string drive = " --current C --drive C=" + ShellQuote(ws.PathOf("c"));
  ASSERT_EQ(RunCommand(ShellQuote(ImportProgram) + drive + " " + ShellQuote(ws.PathOf("other.img"))).status, 0);
  const std::string sort = ShellQuote(std::string(QZ9_PROGRAM_DIR) + "/qz9-sort") + drive;
  const std::string readCsv =
      " | python3 -c 'import csv,sys\nfor r in csv.DictReader(sys.stdin): print(r[\"disk\"], r[\"path\"], r[\"size\"], "
      "r[\"sha256\"][:12])'";
  const std::string sums = RunCommand("cd " + root + " && sha256sum UTILS.ZIP src/SUB/DEEP.TXT src/TOP.TXT").output;
  // The first 12 digits of the SHA-256 sha256sum gives on the line of a file.
  auto sumOf = [&](const std::string& name) {
    for (const std::string& line : Lines(sums))
      if (line.size() > 66 && line.compare(line.size() - name.size(), name.size(), name) == 0) return line.substr(0, 12);
    return std::string("none");
  };
  const std::string zipSize = std::to_string(std::filesystem::file_size(ws.PathOf("UTILS.ZIP")));
  CommandResult r = RunCommand(sort + " --duplicates content --format csv" + readCsv);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Lines(r.output), (std::vector<std::string>{
                                 "OTHER UTILS.ZIP " + zipSize + " " + sumOf("UTILS.ZIP"),
                                 "TOOLSDSK TOOLS\\UTILS.ZIP " + zipSize + " " + sumOf("UTILS.ZIP"),
                                 "OTHER UTILS.ZIP\\SUB\\DEEP.TXT 6000 " + sumOf("DEEP.TXT"),
                                 "TOOLSDSK TOOLS\\UTILS.ZIP\\SUB\\DEEP.TXT 6000 " + sumOf("DEEP.TXT"),
                                 "OTHER UTILS.ZIP\\TOP.TXT 4 " + sumOf("TOP.TXT"),
                                 "TOOLSDSK TOOLS\\UTILS.ZIP\\TOP.TXT 4 " + sumOf("TOP.TXT"),
                             }));
  r = RunCommand(sort + " --duplicates content");
  EXPECT_EQ(Lines(r.output).at(0), "2 copies of " + zipSize.substr(0, zipSize.size() - 3) + "," +
                                       zipSize.substr(zipSize.size() - 3) + " bytes, " +
                                       zipSize.substr(0, zipSize.size() - 3) + "," + zipSize.substr(zipSize.size() - 3) +
                                       " bytes wasted: " + Lines(sums).at(0).substr(0, 64));
  // Every row: the two labels, TOOLS, the zips, SUB twice, DEEP.TXT twice, TOP.TXT twice.
  r = RunCommand(sort + " --deep --format csv" + readCsv + " | wc -l");
  EXPECT_EQ(r.output, "11\n");
}

}  // namespace
}  // namespace qz9::e2e

namespace qz9::e2e {
namespace {

// The old methods no archiver on this machine makes, written by the encoders of
// tests/disk/old_archives.py, each member checked against unar's unpacking of it before the
// archives go onto a diskette made by mkfs.fat and mcopy; qz9-import reads it, and qz9-find
// --copy-to hands out each member as it went in, or says why it cannot.
struct OldMember {
  const char* archive;  // on the diskette, in OLD
  const char* format;   // zip, zoo or arc
  const char* method;   // as old_archives.py names it
  const char* name;
  const char* kind;  // text, letters or binary
  int size;
};

// A byte count as the programs write it: 12,000.
std::string Grouped(int n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

TEST(CopyOutOldMethods, EachMemberComesOutAsItWentIn) {
  if (RunCommand("command -v mkfs.fat mmd mcopy python3 lsar unar").status != 0)
    GTEST_SKIP() << "mkfs.fat, mtools, python3 or the unar package missing";
  const std::vector<OldMember> members = {
      {"SHRUNK.ZIP", "zip", "shrink", "SHR.TXT", "text", 12000},
      {"SHRUNK.ZIP", "zip", "shrink", "SHRBIG.DAT", "binary", 70000},
      {"IMPL8K3.ZIP", "zip", "implode8k3", "IMP8.EXE", "binary", 20000},
      {"IMPL4K2.ZIP", "zip", "implode4k2", "IMP4.TXT", "text", 9000},
      {"STORED.ZOO", "zoo", "stored", "ZOOS.EXE", "binary", 7000},
      {"LZW.ZOO", "zoo", "lzw", "ZOOL.TXT", "text", 12000},
      {"LZW.ZOO", "zoo", "lzw", "ZOOLBIG.DAT", "binary", 70000},
      {"STORED.PAK", "arc", "stored", "PAKS.TXT", "text", 5000},
      {"PACKED.PAK", "arc", "packed", "PAKP.EXE", "binary", 20000},
      {"SQUEEZED.ARC", "arc", "squeezed", "SQZ.TXT", "letters", 9000},
      {"CRUSHED.PAK", "arc", "crushed", "CRU.TXT", "text", 40000},
      {"DISTILL.PAK", "arc", "distilled", "DIS.EXE", "binary", 20000},
  };
  Workspace ws;
  const std::string c = ws.Folder("c");
  ws.PlaceParameterFile("c");
  const std::string root = ShellQuote(ws.Root());
  const std::string script = ShellQuote(std::string(QZ9_SOURCE_DIR) + "/tests/disk/old_archives.py");
  ASSERT_EQ(RunCommand("cd " + root + " && mkdir src && mkfs.fat -C -n OLDDISK disk.img 1440 > /dev/null && mmd -i disk.img ::OLD").status, 0);
  // Each archive with its members, in the table's order.
  std::vector<std::pair<std::string, std::vector<const OldMember*>>> archives;
  int seed = 100;
  for (const OldMember& m : members) {
    const CommandResult made = RunCommand("cd " + root + " && python3 " + script + " sample " + m.kind + " " +
                                          std::to_string(m.size) + " " + std::to_string(seed++) + " src/" + m.name);
    ASSERT_EQ(made.status, 0) << made.output;
    if (archives.empty() || archives.back().first != m.archive) archives.push_back({m.archive, {}});
    archives.back().second.push_back(&m);
  }
  for (const auto& [archive, in] : archives) {
    std::string files;
    for (const OldMember* m : in) files += std::string(" src/") + m->name;
    const CommandResult made = RunCommand("cd " + root + " && python3 " + script + " " + in[0]->format + " " + in[0]->method +
                                          " " + archive + files + " && mcopy -i disk.img " + archive + " ::OLD");
    ASSERT_EQ(made.status, 0) << made.output;
    // The judge: unar gives back each member's bytes, by its place in the archive.
    for (std::size_t i = 0; i < in.size(); ++i) {
      const CommandResult same = RunCommand("cd " + root + " && unar -o - -i " + archive + " " + std::to_string(i) +
                                            " | cmp - src/" + in[i]->name);
      ASSERT_EQ(same.status, 0) << archive << " " << in[i]->name << ": " << same.output;
    }
  }
  // Reduce, which unar lists but does not unpack, and a zoo member one of whose bytes was
  // changed after it was packed: unar hands over bytes that fail the archive's CRC.
  ASSERT_EQ(RunCommand("cd " + root + " && python3 " + script + " sample text 6000 1 src/RED2.TXT && python3 " + script +
                       " zip reduce2 REDUCE2.ZIP src/RED2.TXT && python3 " + script + " sample text 6000 2 src/ZOOBAD.TXT && python3 " +
                       script + " zoo stored BAD.ZOO src/ZOOBAD.TXT && printf '\\001' | dd of=BAD.ZOO bs=1 seek=200 conv=notrunc "
                       "2>/dev/null && mcopy -i disk.img REDUCE2.ZIP BAD.ZOO ::OLD").status, 0);
  const std::string drive = " --current C --drive C=" + ShellQuote(c);
  CommandResult r = RunCommand(ShellQuote(ImportProgram) + drive + " " + ShellQuote(ws.PathOf("disk.img")));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string out = ws.Folder("out");
  for (const OldMember& m : members) {
    SCOPED_TRACE(m.name);
    r = RunCommand(ShellQuote(FindProgram) + drive + " --copy-to " + ShellQuote(out) + " " + m.name);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string("Copied ") + m.name + " (" + Grouped(m.size) + " bytes) to " + out + "/" + m.name + "\n");
    const CommandResult same = RunCommand("cmp " + ShellQuote(ws.PathOf(std::string("src/") + m.name)) + " " +
                                          ShellQuote(out + "/" + m.name));
    EXPECT_EQ(same.status, 0) << same.output;
  }
  const struct {
    const char* name;
    const char* path;
    const char* why;
  } refused[] = {
      {"RED2.TXT", "OLD\\REDUCE2.ZIP\\RED2.TXT", "the archive gives 0 of its 6000 bytes"},
      {"ZOOBAD.TXT", "OLD\\BAD.ZOO\\ZOOBAD.TXT", "its bytes fail the archive's CRC"},
  };
  for (const auto& f : refused) {
    SCOPED_TRACE(f.name);
    r = RunCommand(ShellQuote(FindProgram) + drive + " --copy-to " + ShellQuote(out) + " " + f.name);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, std::string("qz9-find: ") + f.path + " on OLDDISK: " + f.name +
                            " was not read whole when its disk was catalogued: " + f.why + ".\n");
  }
  EXPECT_EQ(NamesIn(out).size(), members.size());
}

}  // namespace
}  // namespace qz9::e2e
