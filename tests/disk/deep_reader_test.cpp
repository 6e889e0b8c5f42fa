// The deep reader over images made by mkfs.fat and mtools: the whole tree as `mdir -/ -a`
// lists it, every file's checksums as sha256sum and zlib give them, chains planted by a
// script (a loop, a cross-link), damaged sectors, the limits, and image identities.
#include "platform/disk/deep_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/disk/container_image.h"
#include "platform/disk/fat12_volume.h"
#include "testing/memory_machine.h"
#include "support/disk_images.h"

namespace qz9 {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

using test::RunTool;
using test::ShellQuote;
using test::TempDir;

#define REQUIRE_TOOLS() \
  if (!test::ToolsAvailable()) GTEST_SKIP() << "mkfs.fat or mtools missing"

// Runs a shell command in dir; the test stops when it fails.
std::string Sh(const TempDir& dir, const std::string& command) {
  test::ToolResult r = RunTool("cd " + ShellQuote(dir.Path()) + " && " + command);
  if (r.status != 0) throw std::runtime_error(command + ": " + r.output);
  return r.output;
}

// An image file's volume, read from memory.
struct Volume {
  explicit Volume(const std::string& path) {
    fs.AddDirectory("/");
    fs.Put("/d.img", test::ReadBytes(path));
  }
  MemoryFs fs;
  Fat12Volume volume{fs, "/d.img", false};
};

DeepListing ReadImage(const std::string& path, const DeepLimits& limits = {}) {
  Volume v(path);
  return ReadDeep(v.volume, limits);
}

const DeepRow* RowOf(const DeepListing& l, const std::string& path) {
  for (const DeepRow& r : l.rows)
    if (r.path == path) return &r;
  return nullptr;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One entry as `mdir -/ -a` lists it: its path as mdir names folders (long names where there
// are), whether a folder, the size, the date and the hours and minutes.
struct MdirEntry {
  bool directory = false;
  std::uint64_t size = 0;
  std::string date, time;
  friend bool operator==(const MdirEntry&, const MdirEntry&) = default;
};
std::ostream& operator<<(std::ostream& out, const MdirEntry& e) {
  return out << (e.directory ? "<DIR> " : std::to_string(e.size) + " ") << e.date << " " << e.time;
}

// Parses mdir's listing: "Directory for ::/A/B" heads each folder; an entry line holds the
// 8.3 name in 12 columns, <DIR> or the size, the date, the time and any long name.
std::map<std::string, MdirEntry> ParseMdir(const std::string& output) {
  std::map<std::string, MdirEntry> out;
  std::istringstream lines(output);
  std::string line, folder;
  bool inFolder = false;
  while (std::getline(lines, line)) {
    if (line.rfind("Directory for ::/", 0) == 0) {
      folder = line.substr(17);
      inFolder = true;
      continue;
    }
    if (!inFolder || line.size() < 13 || line[0] == ' ') continue;
    std::string base = line.substr(0, 8), ext = line.substr(9, 3);
    base.erase(base.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1);
    if (base == "." || base == "..") continue;
    // After the name: <DIR> or the size (grouped with blanks), the date, the time, the long name.
    const std::string rest = line.substr(12);
    static const std::regex shape(R"(^\s+(<DIR>|[0-9][0-9 ]*)\s+([0-9]{4}-[0-9]{2}-[0-9]{2})\s+([0-9]{1,2}:[0-9]{2})\s*(.*)$)");
    std::smatch m;
    if (!std::regex_match(rest, m, shape)) continue;
    MdirEntry e;
    e.directory = m[1] == "<DIR>";
    if (!e.directory) {
      std::string digits = m[1];
      digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
      e.size = std::stoull(digits);
    }
    e.date = m[2];
    e.time = m[3].length() == 4 ? "0" + m[3].str() : m[3].str();
    std::string longName = m[4];
    longName.erase(longName.find_last_not_of(' ') + 1);
    std::string name = longName.empty() ? (ext.empty() ? base : base + "." + ext) : longName;
    out[Upper(folder.empty() ? name : folder + "/" + name)] = e;
  }
  return out;
}

// The rows as mdir would name them: each part by its long name where it has one.
std::map<std::string, MdirEntry> AsMdir(const DeepListing& l) {
  std::map<std::string, std::string> shown;  // row path -> mdir path
  std::map<std::string, MdirEntry> out;
  for (const DeepRow& r : l.rows) {
    if (!r.inArchive.empty()) continue;
    auto cut = r.path.rfind('\\');
    std::string parent = cut == std::string::npos ? "" : shown.at(r.path.substr(0, cut));
    std::string own = r.longName.empty() ? r.path.substr(cut == std::string::npos ? 0 : cut + 1) : r.longName;
    std::string path = parent.empty() ? own : parent + "/" + own;
    shown[r.path] = path;
    MdirEntry e;
    e.directory = r.directory;
    e.size = r.size;
    e.date = r.time.substr(0, 10);
    e.time = r.time.substr(11, 5);
    out[Upper(path)] = e;
  }
  return out;
}

// A 1.44M disk with a tree five folders deep, long names of one and of several fragments,
// a DESCRIPT.ION, a label in its own case, and files of several cluster counts.
struct TreeDisk {
  TempDir dir;
  std::string image = dir.File("tree.img");
  TreeDisk() {
    Sh(dir, "mkfs.fat -C -n 'Tools 1' tree.img 1440 >/dev/null 2>&1");
    Sh(dir, "mmd -i tree.img ::TOOLS ::TOOLS/BIN '::TOOLS/BIN/Deep Folder' '::TOOLS/BIN/Deep Folder/LEVEL4' "
            "'::TOOLS/BIN/Deep Folder/LEVEL4/A much longer folder name, past 26 characters' ::EMPTY");
    Sh(dir, "head -c 23456 /dev/urandom > grep.exe && printf 'hello\\r\\n' > 'Long File Name.txt' && "
            "head -c 5000 /dev/urandom > data.bin && : > empty.dat && head -c 1024 /dev/urandom > exact.bin && "
            "printf 'GREP.EXE Finds text in files\\r\\n\"Long File Name.txt\" A long one\\r\\n' > DESCRIPT.ION");
    Sh(dir, "touch -d '1994-07-08 13:45:56' grep.exe && mcopy -m -i tree.img grep.exe 'Long File Name.txt' DESCRIPT.ION ::TOOLS/BIN");
    Sh(dir, "touch -d '2001-02-03 04:05:06' data.bin && mcopy -m -i tree.img data.bin empty.dat "
            "'::TOOLS/BIN/Deep Folder/LEVEL4/A much longer folder name, past 26 characters'");
    Sh(dir, "mcopy -m -i tree.img exact.bin ::ROOT.BIN && mcopy -m -i tree.img data.bin '::TOOLS/BIN/Deep Folder'");
  }
};

TEST(DeepReader, TreeMatchesMdir) {
  REQUIRE_TOOLS();
  TreeDisk disk;
  DeepListing l = ReadImage(disk.image);
  const std::string mdir = RunTool("mdir -/ -a -i " + ShellQuote(disk.image) + " ::").output;
  EXPECT_EQ(AsMdir(l), ParseMdir(mdir)) << mdir;
  EXPECT_EQ(ParseMdir(mdir).size(), 13u) << mdir;
  EXPECT_FALSE(l.truncated);
  EXPECT_EQ(l.label, test::MdirLabel(test::ReadBytes(disk.image)));
  EXPECT_EQ(l.label, "Tools 1");
  // Depth: the deepest file, by its 8.3 path.
  const DeepRow* deep = nullptr;
  for (const DeepRow& r : l.rows)
    if (r.path.rfind("TOOLS\\BIN\\DEEPFO~1\\LEVEL4\\", 0) == 0 && r.path.find("DATA.BIN") != std::string::npos) deep = &r;
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(std::count(deep->path.begin(), deep->path.end(), '\\'), 5);
  EXPECT_EQ(deep->time, "2001-02-03T04:05:06");
  // Walk order: every row after the row of its folder.
  std::set<std::string> seen;
  for (const DeepRow& r : l.rows) {
    auto cut = r.path.rfind('\\');
    if (cut != std::string::npos) {
      EXPECT_TRUE(seen.count(r.path.substr(0, cut))) << r.path;
    }
    seen.insert(r.path);
    EXPECT_TRUE(r.problem.empty()) << r.path << ": " << r.problem;
  }
  const DeepRow* grep = RowOf(l, "TOOLS\\BIN\\GREP.EXE");
  ASSERT_NE(grep, nullptr);
  EXPECT_EQ(grep->time, "1994-07-08T13:45:56");
  EXPECT_EQ(grep->description, "Finds text in files");
  EXPECT_EQ(grep->attributes & 0x10, 0);
  const DeepRow* longOne = RowOf(l, "TOOLS\\BIN\\LONGFI~1.TXT");
  ASSERT_NE(longOne, nullptr);
  EXPECT_EQ(longOne->longName, "Long File Name.txt");
  EXPECT_EQ(longOne->description, "A long one");
  const DeepRow* folder = RowOf(l, "TOOLS\\BIN\\DEEPFO~1");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->directory);
  EXPECT_FALSE(folder->crc32);
  EXPECT_TRUE(folder->sha256.empty());
}

// Every file's CRC32 and SHA-256 as python's zlib and hashlib give them for mtype's bytes.
TEST(DeepReader, ChecksumsMatchTheToolsOnMtypesBytes) {
  REQUIRE_TOOLS();
  TreeDisk disk;
  DeepListing l = ReadImage(disk.image);
  int files = 0;
  for (const DeepRow& r : l.rows) {
    if (r.directory) continue;
    ++files;
    std::string dosPath = r.path;
    std::replace(dosPath.begin(), dosPath.end(), '\\', '/');
    std::string sums = Sh(disk.dir, "mtype -i tree.img " + ShellQuote("::" + dosPath) +
                                        " | python3 -c 'import sys,zlib,hashlib; b=sys.stdin.buffer.read(); "
                                        "print(\"%08x\" % zlib.crc32(b), hashlib.sha256(b).hexdigest(), len(b))'");
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", r.crc32.value_or(0));
    EXPECT_EQ(sums, std::string(crc) + " " + r.sha256 + " " + std::to_string(r.size) + "\n") << r.path;
    ASSERT_TRUE(r.crc32) << r.path;
    // The same bytes by path, as copying a file out reads them.
    Volume v(disk.image);
    std::string problem;
    auto bytes = ReadDeepFile(v.volume, r.path, problem);
    ASSERT_TRUE(bytes) << r.path << ": " << problem;
    std::string fileSum = Sh(disk.dir, "mtype -i tree.img " + ShellQuote("::" + dosPath) + " | sha256sum");
    test::WriteBytes(disk.dir.File("out.bin"), *bytes);
    EXPECT_EQ(Sh(disk.dir, "sha256sum < out.bin"), fileSum) << r.path;
  }
  EXPECT_EQ(files, 7);
  Volume v(disk.image);
  for (const char* missing : {"NOPE.TXT", "TOOLS\\NOPE", "TOOLS\\BIN", "TOOLS\\BIN\\GREP.EXE\\X"}) {
    std::string problem;
    EXPECT_FALSE(ReadDeepFile(v.volume, missing, problem)) << missing;
    EXPECT_FALSE(problem.empty()) << missing;
  }
}

// The label as DOS finds it: the first label-bit entry that is no long-name fragment,
// whatever its other bits; and none when the disk has none.
TEST(DeepReader, LabelAsDosFindsIt) {
  REQUIRE_TOOLS();
  struct Case {
    const char* attribute;  // set on the label entry by the script
    const char* label;
  } cases[] = {{"0x08", "Mixed Case"}, {"0x28", "Mixed Case"}, {"0x2C", "Mixed Case"}, {"", ""}};
  for (const Case& c : cases) {
    TempDir dir;
    std::string make = std::string("mkfs.fat -C ") + (*c.label ? "-n 'Mixed Case' " : "") + "d.img 720 >/dev/null 2>&1";
    Sh(dir, make);
    Sh(dir, "echo x > a.txt && mcopy -i d.img a.txt ::");
    if (*c.attribute)
      // The label entry is the root's first: set its attribute byte.
      Sh(dir, std::string("python3 -c \"import struct; f=open('d.img','r+b'); b=f.read(512); "
                          "rs=struct.unpack('<H',b[14:16])[0]+b[16]*struct.unpack('<H',b[22:24])[0]; "
                          "f.seek(rs*512+11); f.write(bytes([") + c.attribute + "]))\"");
    DeepListing l = ReadImage(dir.File("d.img"));
    EXPECT_EQ(l.label, c.label) << c.attribute;
    ASSERT_EQ(l.rows.size(), 1u) << c.attribute;
    EXPECT_EQ(l.rows[0].path, "A.TXT");
  }
}

// A loop (a folder whose subfolder is the folder itself) and a cross-link (two files whose
// chains share clusters), planted by a script and confirmed by fsck.fat.
TEST(DeepReader, PlantedLoopAndCrossLinkAreProblemsNotHangs) {
  REQUIRE_TOOLS();
  TempDir dir;
  Sh(dir, "mkfs.fat -C d.img 1440 >/dev/null 2>&1 && mmd -i d.img ::LOOP ::LOOP/INNER ::OTHER");
  Sh(dir, "head -c 3000 /dev/urandom > a.bin && head -c 3000 /dev/urandom > b.bin && mcopy -i d.img a.bin b.bin ::");
  // The script finds an entry by its 11-byte name in a directory's bytes and sets its first
  // cluster: INNER (inside LOOP) to LOOP's own cluster, B.BIN to A.BIN's.
  const char* plant = R"PY(
import struct
f = open('d.img', 'r+b'); img = bytearray(f.read())
bps = 512; spc = img[13]; res = struct.unpack('<H', img[14:16])[0]; nf = img[16]
roots = struct.unpack('<H', img[17:19])[0]; spf = struct.unpack('<H', img[22:24])[0]
root = (res + nf * spf) * bps; data = root + roots * 32
def find(at, count, name):
    for i in range(count):
        e = at + 32 * i
        if img[e:e + 11] == name: return e
    raise SystemExit('no ' + str(name))
def cluster(e): return struct.unpack('<H', img[e + 26:e + 28])[0]
loop = find(root, roots, b'LOOP       ')
inner = find(data + (cluster(loop) - 2) * spc * bps, 16, b'INNER      ')
img[inner + 26:inner + 28] = struct.pack('<H', cluster(loop))
a = find(root, roots, b'A       BIN'); b = find(root, roots, b'B       BIN')
img[b + 26:b + 28] = struct.pack('<H', cluster(a))
f.seek(0); f.write(img)
)PY";
  test::WriteBytes(dir.File("plant.py"), Bytes(plant, plant + std::strlen(plant)));
  Sh(dir, "python3 plant.py");
  EXPECT_NE(RunTool("fsck.fat -n " + ShellQuote(dir.File("d.img"))).status, 0);
  DeepListing l = ReadImage(dir.File("d.img"));
  const DeepRow* inner = RowOf(l, "LOOP\\INNER");
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner->problem.find("loops back to LOOP"), std::string::npos) << inner->problem;
  EXPECT_FALSE(RowOf(l, "LOOP\\INNER\\INNER"));
  const DeepRow* a = RowOf(l, "A.BIN");
  const DeepRow* b = RowOf(l, "B.BIN");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->problem.find("cross-linked with B.BIN"), std::string::npos) << a->problem;
  EXPECT_NE(b->problem.find("cross-linked with A.BIN"), std::string::npos) << b->problem;
  ASSERT_TRUE(RowOf(l, "OTHER"));
  EXPECT_TRUE(RowOf(l, "OTHER")->problem.empty());
}

// A bad sector under one file: its row stays, without checksums, the problem said; the
// files beside it are read whole.
TEST(DeepReader, BadSectorKeepsTheRow) {
  REQUIRE_TOOLS();
  TempDir dir;
  Sh(dir, "mkfs.fat -C d.img 1440 >/dev/null 2>&1 && mmd -i d.img ::SUB && head -c 4000 /dev/urandom > a.bin && "
          "head -c 700 /dev/urandom > b.bin && mcopy -i d.img a.bin ::SUB && mcopy -i d.img b.bin ::");
  Bytes image = test::ReadBytes(dir.File("d.img"));
  DeepListing sound = ReadImage(dir.File("d.img"));
  // The sector of SUB\A.BIN's second cluster, from the row order of a sound read: found by
  // its bytes, which are a.bin's from offset 512.
  Bytes a = test::ReadBytes(dir.File("a.bin"));
  std::size_t at = 0;
  for (std::size_t s = 0; s + 512 <= image.size(); s += 512)
    if (std::equal(a.begin() + 512, a.begin() + 1024, image.begin() + static_cast<long>(s))) at = s / 512;
  ASSERT_NE(at, 0u);
  DecodedContainer decoded;
  decoded.geometry = Geometry{80, 2, 18};
  decoded.sectors = image;
  decoded.statuses.assign(image.size() / 512, SectorOk);
  decoded.statuses[at] = SectorBadCrc;
  Fat12Volume volume(std::make_unique<ContainerDevice>(decoded), false);
  DeepListing l = ReadDeep(volume);
  ASSERT_EQ(l.rows.size(), sound.rows.size());
  const DeepRow* bad = RowOf(l, "SUB\\A.BIN");
  ASSERT_NE(bad, nullptr);
  EXPECT_TRUE(bad->sha256.empty());
  EXPECT_FALSE(bad->crc32);
  EXPECT_NE(bad->problem.find("bad sector (sector " + std::to_string(at) + ")"), std::string::npos) << bad->problem;
  EXPECT_EQ(bad->size, 4000u);
  EXPECT_EQ(*RowOf(l, "B.BIN"), *RowOf(sound, "B.BIN"));
  std::string problem;
  EXPECT_FALSE(ReadDeepFile(volume, "SUB\\A.BIN", problem));
  EXPECT_NE(problem.find("bad sector"), std::string::npos);
}

// Neither FAT copy readable: the root's rows stay, each file and folder saying why its bytes
// are missing.
TEST(DeepReader, UnreadableFatKeepsTheRootsRows) {
  REQUIRE_TOOLS();
  TreeDisk disk;
  Bytes image = test::ReadBytes(disk.image);
  DeepListing sound = ReadImage(disk.image);
  DecodedContainer decoded;
  decoded.geometry = Geometry{80, 2, 18};
  decoded.sectors = image;
  decoded.statuses.assign(image.size() / 512, SectorOk);
  // mkfs.fat's 1.44M layout: one reserved sector, two FATs of 9 sectors.
  decoded.statuses[1] = decoded.statuses[10] = SectorBadCrc;
  Fat12Volume volume(std::make_unique<ContainerDevice>(decoded), false);
  DeepListing l = ReadDeep(volume);
  EXPECT_EQ(l.label, sound.label);
  std::vector<std::string> roots;
  for (const DeepRow& r : sound.rows)
    if (r.path.find('\\') == std::string::npos) roots.push_back(r.path);
  ASSERT_EQ(l.rows.size(), roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) {
    EXPECT_EQ(l.rows[i].path, roots[i]);
    EXPECT_TRUE(l.rows[i].sha256.empty());
    EXPECT_NE(l.rows[i].problem.find("no copy of the FAT can be read"), std::string::npos) << l.rows[i].path;
  }
}

// Past the row limit the listing says so; past the size limit a file keeps its row.
TEST(DeepReader, LimitsKeepRowsAndSaySo) {
  REQUIRE_TOOLS();
  TreeDisk disk;
  DeepListing whole = ReadImage(disk.image);
  DeepLimits few;
  few.maxRowsPerDisk = 4;
  DeepListing cut = ReadImage(disk.image, few);
  ASSERT_EQ(cut.rows.size(), 4u);
  EXPECT_TRUE(cut.truncated);
  EXPECT_NE(cut.rows.back().problem.find("limit of 4"), std::string::npos);
  for (std::size_t i = 0; i + 1 < cut.rows.size(); ++i) EXPECT_EQ(cut.rows[i], whole.rows[i]);
  DeepLimits small;
  small.maxMemberBytes = 2048;
  DeepListing limited = ReadImage(disk.image, small);
  const DeepRow* grep = RowOf(limited, "TOOLS\\BIN\\GREP.EXE");
  ASSERT_NE(grep, nullptr);
  EXPECT_TRUE(grep->sha256.empty());
  EXPECT_NE(grep->problem.find("over the size limit"), std::string::npos);
  EXPECT_EQ(*RowOf(limited, "ROOT.BIN"), *RowOf(whole, "ROOT.BIN"));
}

}  // namespace
}  // namespace qz9

namespace qz9 {
namespace {

bool ArchiversAvailable() {
  return RunTool("command -v zip && command -v unzip && command -v arc && command -v arj && command -v 7z && command -v lsar && command -v unar")
             .status == 0;
}
#define REQUIRE_ARCHIVERS() \
  if (!test::ToolsAvailable() || !ArchiversAvailable()) GTEST_SKIP() << "zip, unzip, arc, arj, 7z or the unar package missing"

// The members a tool no one here wrote lists in an archive, as "name<TAB>size" lines:
// unzip -l for zip, 7z l for 7z, lsar -j for the rest.
std::map<std::string, std::uint64_t> ToolMembers(const TempDir& dir, const std::string& archive, const std::string& tool) {
  std::string script;
  if (tool == "unzip")
    script = "unzip -Z -l " + ShellQuote(archive) +
             " | python3 -c 'import sys\nfor l in sys.stdin.read().splitlines()[2:-1]:\n f=l.split(None,9)\n "
             "print(f[9] + \"\\t\" + (\"dir\" if f[0].startswith(\"d\") else f[3]))'";
  else if (tool == "7z")
    script = "7z l -slt " + ShellQuote(archive) +
             " | python3 -c 'import sys\nb=sys.stdin.read().split(\"----------\")[1]\nfor e in b.split(\"\\n\\n\"):\n "
             "d=dict(l.split(\" = \",1) for l in e.splitlines() if \" = \" in l)\n if \"Path\" in d: "
             "print(d[\"Path\"] + \"\\t\" + (\"dir\" if d.get(\"Folder\")==\"+\" or d.get(\"Attributes\",\"\").startswith(\"D\") else d[\"Size\"]))'";
  else
    script = "lsar -j " + ShellQuote(archive) +
             " | python3 -c 'import sys,json\nfor e in json.load(sys.stdin)[\"lsarContents\"]: "
             "print(e[\"XADFileName\"] + \"\\t\" + (\"dir\" if e.get(\"XADIsDirectory\") else str(e[\"XADFileSize\"])))'";
  std::map<std::string, std::uint64_t> out;
  std::istringstream lines(Sh(dir, script));
  std::string line;
  while (std::getline(lines, line)) {
    auto tab = line.find('\t');
    std::string name = line.substr(0, tab), size = line.substr(tab + 1);
    while (!name.empty() && name.back() == '/') name.pop_back();
    std::replace(name.begin(), name.end(), '/', '\\');
    out[name] = size == "dir" ? ~0ull : std::stoull(size);
  }
  return out;
}

// The members the reader lists directly inside the archive at path (not those of nested ones).
std::map<std::string, std::uint64_t> RowMembers(const DeepListing& l, const std::string& archive) {
  std::map<std::string, std::uint64_t> out;
  for (const DeepRow& r : l.rows)
    if (r.inArchive == archive) out[r.path.substr(archive.size() + 1)] = r.directory ? ~0ull : r.size;
  return out;
}

std::string Sha256Hex(const std::string& text) {
  return Sh(TempDir(), "printf %s " + ShellQuote(text) + " | sha256sum | cut -c1-64").substr(0, 64);
}

std::string FileSha256(const TempDir& dir, const std::string& file) {
  return Sh(dir, "sha256sum " + ShellQuote(file) + " | cut -c1-64").substr(0, 64);
}

// A disk holding archives of every kind the tools here make, some under names that hide
// them, one zip inside another, and one more inside that.
struct ArchiveDisk {
  TempDir dir;
  std::string image = dir.File("arcs.img");
  ArchiveDisk() {
    Sh(dir, "mkdir src && cd src && head -c 20000 /dev/urandom > GREP.EXE && "
            "for i in $(seq 1 300); do echo \"line $i of the readme\"; done > README.TXT && "
            "printf '\\r\\nBest utils v1.0\\r\\nsecond line\\r\\n' > FILE_ID.DIZ && mkdir SUB && "
            "head -c 3000 /dev/urandom > SUB/DATA.BIN && cp README.TXT 'Long name member.txt'");
    Sh(dir, "cd src && zip -q -0 DEEPEST.ZIP README.TXT && zip -q -0 INNER.ZIP README.TXT 'Long name member.txt' DEEPEST.ZIP && "
            "zip -q -r ../UTILS.ZIP FILE_ID.DIZ GREP.EXE SUB INNER.ZIP");
    Sh(dir, "cd src && arc a ../TOOLS.ARC README.TXT GREP.EXE >/dev/null && arj a ../TOOLS.ARJ README.TXT GREP.EXE >/dev/null && "
            "7z a -bd ../T.7Z README.TXT SUB >/dev/null && echo 'not an archive at all' > ../FAKE.ZIP && "
            "7z a -bd -tzip -mm=Deflate64 ../D64.ZIP README.TXT SUB/DATA.BIN >/dev/null");
    Sh(dir, "mkfs.fat -C arcs.img 1440 >/dev/null 2>&1 && mmd -i arcs.img ::ARCS && "
            "mcopy -i arcs.img UTILS.ZIP FAKE.ZIP D64.ZIP :: && mcopy -i arcs.img TOOLS.ARC TOOLS.ARJ ::ARCS && "
            "mcopy -i arcs.img T.7Z ::ARCS/DATA.DAT");
  }
};

// Members listed as the tools list them, hashed as sha256sum hashes the files they hold,
// found by content whatever the file's name, one nested level deep and no deeper.
TEST(DeepArchives, MembersMatchTheToolsAndTheFilesTheyHold) {
  REQUIRE_ARCHIVERS();
  ArchiveDisk disk;
  DeepListing l = ReadImage(disk.image);
  struct Case {
    const char* row;      // the archive's row on the disk
    const char* archive;  // the host file the tool lists
    const char* tool;
  } cases[] = {
      {"UTILS.ZIP", "UTILS.ZIP", "unzip"},
      {"UTILS.ZIP\\INNER.ZIP", "src/INNER.ZIP", "unzip"},
      {"ARCS\\TOOLS.ARC", "TOOLS.ARC", "lsar"},
      {"ARCS\\TOOLS.ARJ", "TOOLS.ARJ", "lsar"},
      {"ARCS\\DATA.DAT", "T.7Z", "7z"},
      // A method libarchive lacks (Deflate64): read through lsar and unar instead.
      {"D64.ZIP", "D64.ZIP", "unzip"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::uint64_t> expected = ToolMembers(disk.dir, c.archive, c.tool);
    EXPECT_FALSE(expected.empty()) << c.archive;
    EXPECT_EQ(RowMembers(l, c.row), expected) << c.row;
    const DeepRow* archive = RowOf(l, c.row);
    ASSERT_NE(archive, nullptr) << c.row;
    EXPECT_TRUE(archive->problem.empty()) << c.row << ": " << archive->problem;
    EXPECT_EQ(archive->sha256, FileSha256(disk.dir, c.archive)) << c.row;
    for (const auto& [member, size] : expected) {
      const DeepRow* row = RowOf(l, std::string(c.row) + "\\" + member);
      ASSERT_NE(row, nullptr) << member;
      EXPECT_EQ(row->inArchive, c.row);
      EXPECT_TRUE(row->problem.empty()) << row->path << ": " << row->problem;
      if (row->directory) continue;
      std::string source = member;
      std::replace(source.begin(), source.end(), '\\', '/');
      EXPECT_EQ(row->sha256, FileSha256(disk.dir, "src/" + source)) << row->path;
      EXPECT_EQ(row->time.size(), 19u) << row->path;
      // The bytes by path, as copying a member out reads them.
      Volume v(disk.image);
      std::string problem;
      auto bytes = ReadDeepFile(v.volume, row->path, problem);
      ASSERT_TRUE(bytes) << row->path << ": " << problem;
      EXPECT_EQ(*bytes, test::ReadBytes(disk.dir.File("src/" + source))) << row->path;
    }
  }
  // The FILE_ID.DIZ's first line with text describes its archive.
  EXPECT_EQ(RowOf(l, "UTILS.ZIP")->description, "Best utils v1.0");
  // A long name is the member's name where it is not 8.3.
  EXPECT_EQ(RowOf(l, "UTILS.ZIP\\INNER.ZIP\\Long name member.txt")->longName, "Long name member.txt");
  EXPECT_EQ(RowOf(l, "UTILS.ZIP\\GREP.EXE")->longName, "");
  // The third level is a member, not opened.
  ASSERT_TRUE(RowOf(l, "UTILS.ZIP\\INNER.ZIP\\DEEPEST.ZIP"));
  EXPECT_TRUE(RowMembers(l, "UTILS.ZIP\\INNER.ZIP\\DEEPEST.ZIP").empty());
  // A name that says zip is no archive.
  EXPECT_TRUE(RowMembers(l, "FAKE.ZIP").empty());
  EXPECT_TRUE(RowOf(l, "FAKE.ZIP")->problem.empty());
  // Walk order: every member after its archive's row.
  std::set<std::string> seen;
  for (const DeepRow& r : l.rows) {
    if (!r.inArchive.empty()) {
      EXPECT_TRUE(seen.count(r.inArchive)) << r.path;
    }
    seen.insert(r.path);
  }
}

// Self-extracting archives as the tools make them: ARJ's and 7-Zip's own modules, and a
// DOS program stub with a zip behind it whose offsets zip -A set.
TEST(DeepArchives, SelfExtractingArchivesAreOpened) {
  REQUIRE_ARCHIVERS();
  TempDir dir;
  Sh(dir, "head -c 9000 /dev/urandom > GREP.EXE && for i in $(seq 1 100); do echo \"line $i\"; done > README.TXT");
  Sh(dir, "arj a -je ARJSFX README.TXT GREP.EXE >/dev/null && 7z a -bd -sfx S7.EXE README.TXT GREP.EXE >/dev/null && "
          "printf 'MZ\\220\\000\\003\\000\\000\\000\\004\\000\\000\\000\\377\\377\\000\\000' > stub && head -c 600 /dev/zero >> stub && "
          "zip -q z.zip README.TXT GREP.EXE && cat stub z.zip > ZIPSFX.EXE && zip -q -A ZIPSFX.EXE && "
          "head -c 30000 /dev/urandom > PLAIN.EXE && printf 'MZ' | dd of=PLAIN.EXE conv=notrunc 2>/dev/null");
  Sh(dir, "mkfs.fat -C d.img 1440 >/dev/null 2>&1 && mcopy -i d.img ARJSFX ::ARJSFX.EXE && mcopy -i d.img S7.EXE ZIPSFX.EXE PLAIN.EXE ::");
  ASSERT_EQ(Sh(dir, "unzip -Z1 ZIPSFX.EXE | sort"), "GREP.EXE\nREADME.TXT\n");
  DeepListing l = ReadImage(dir.File("d.img"));
  for (const char* archive : {"ARJSFX.EXE", "S7.EXE", "ZIPSFX.EXE"}) {
    std::map<std::string, std::uint64_t> members = RowMembers(l, archive);
    EXPECT_EQ(members, (std::map<std::string, std::uint64_t>{{"GREP.EXE", 9000}, {"README.TXT", 792}})) << archive;
    for (const char* member : {"GREP.EXE", "README.TXT"}) {
      const DeepRow* row = RowOf(l, std::string(archive) + "\\" + member);
      ASSERT_NE(row, nullptr);
      // unar cannot unpack the packed members of ARJ's own self-extractor (it gives no
      // bytes): such a row keeps no checksum and says why.
      const std::string unar = Sh(dir, "unar -o - -i " + ShellQuote(archive == std::string("ARJSFX.EXE") ? "ARJSFX" : archive) +
                                           " " + (std::string(member) == "GREP.EXE" ? "1" : "0") + " 2>/dev/null | sha256sum | cut -c1-64");
      if (std::string(archive) == "ARJSFX.EXE" && unar.substr(0, 64) != FileSha256(dir, member)) {
        EXPECT_TRUE(row->sha256.empty()) << row->path;
        EXPECT_NE(row->problem.find("the archive gives 0 of its"), std::string::npos) << row->problem;
        continue;
      }
      EXPECT_EQ(row->sha256, FileSha256(dir, member)) << row->path << ": " << row->problem;
    }
  }
  // A program that holds no archive is a file like any other.
  EXPECT_TRUE(RowMembers(l, "PLAIN.EXE").empty());
  EXPECT_TRUE(RowOf(l, "PLAIN.EXE")->problem.empty());
}

// The old methods no archiver on this machine makes, written by a small encoder of each
// (tests/disk/old_archives.py) from the formats' descriptions. One archive a method; each
// member's original bytes made first.
struct OldMember {
  const char* name;
  const char* kind;  // text, letters or binary
  int size;
};
struct OldArchive {
  const char* file;       // its name on the disk
  const char* format;     // zip, zoo or arc (old_archives.py), real-arc or real-arj
  const char* method;     // as old_archives.py names it; the real tool's command and options
  const char* lsarName;   // the method as lsar names it
  // Whether unar must give back every member: the judge of the Zoo and ARC encoders (which
  // arc t judges too) and of the first Shrink one. The other ZIP encoders are judged by 7z t,
  // the real tools' archives by their own test (arc t, arj t).
  bool unarMustReadIt;
  std::vector<OldMember> members;
};
const std::vector<OldArchive>& OldArchives() {
  // The 70,000-byte members fill the LZW tables (8,192 codes), so that their clears are coded.
  static const std::vector<OldArchive> cases = {
      {"SHRUNK.ZIP", "zip", "shrink", "Shrink", true,
       {{"SHR.TXT", "text", 12000}, {"SHR.EXE", "binary", 30000}, {"SHRBIG.DAT", "binary", 70000}, {"SHR0.TXT", "text", 0}}},
      // Shrink as PKZIP writes it, the strings that survive a partial clear used on: unzip -t
      // and 7z t find it sound, while unar 1.10 performs the clear as a full one and gives
      // nothing of a member past one (PKSBIG.DAT).
      {"PKSHRUNK.ZIP", "zip", "shrinkpk", "Shrink", false, {{"PKS.TXT", "text", 12000}, {"PKSBIG.DAT", "binary", 70000}}},
      // unar 1.10 reads a whole longest code ahead of its Huffman codes and so fails where an
      // Implode stream's last code ends close to its end (IMP4.EXE), as it does on some ARJ
      // members: 7z t and unzip -t find them sound.
      {"IMPL8K3.ZIP", "zip", "implode8k3", "Implode", false,
       {{"IMP8.TXT", "text", 12000}, {"IMP8.EXE", "binary", 20000}, {"IMP8BIG.DAT", "binary", 70000}}},
      {"IMPL4K2.ZIP", "zip", "implode4k2", "Implode", false, {{"IMP4.TXT", "text", 9000}, {"IMP4.EXE", "binary", 20000}}},
      {"STORED.ZOO", "zoo", "stored", "None", true, {{"ZOOS.TXT", "text", 5000}, {"ZOOS.EXE", "binary", 7000}}},
      {"LZW.ZOO", "zoo", "lzw", "LZW", true,
       {{"ZOOL.TXT", "text", 12000}, {"ZOOL.EXE", "binary", 20000}, {"ZOOLBIG.DAT", "binary", 70000}, {"ZOOL0.TXT", "text", 0}}},
      {"STORED.PAK", "arc", "stored", "None", true, {{"PAKS.TXT", "text", 5000}, {"PAKS.EXE", "binary", 7000}}},
      {"PACKED.PAK", "arc", "packed", "Packed", true, {{"PAKP.TXT", "text", 9000}, {"PAKP.EXE", "binary", 20000}}},
      // PAK's own methods, which no reader here but unar knows (the 40,000 bytes of text
      // switch Crush to codes without the literal bit).
      {"CRUSHED.PAK", "arc", "crushed", "Crushed", true,
       {{"CRU.TXT", "text", 9000}, {"CRU.EXE", "binary", 5000}, {"CRUBIG.TXT", "text", 40000}, {"CRU0.TXT", "text", 0}}},
      {"DISTILL.PAK", "arc", "distilled", "Distilled", true,
       {{"DIS.TXT", "text", 12000}, {"DIS.EXE", "binary", 20000}, {"DISBIG.DAT", "binary", 70000}, {"DIS0.TXT", "text", 0}}},
      {"SQUEEZED.ARC", "arc", "squeezed", "Squeezed", true,
       {{"SQZ.TXT", "letters", 9000}, {"SQZ.EXE", "binary", 7000}, {"SQZ0.TXT", "text", 0}}},
      // ARC's and ARJ's methods as their own programs choose them. This machine's arc squeezes
      // into members its own test and unar find damaged, hence the encoder above.
      {"CRUNCHED.ARC", "real-arc", "a", "Crunched (LZW)", false, {{"CRN.TXT", "text", 9000}, {"CRN2.TXT", "text", 5000}}},
      {"SQUASHED.ARC", "real-arc", "aq", "Squashed", false, {{"SQS.TXT", "text", 9000}, {"SQS2.TXT", "text", 5000}}},
      {"MOST.ARJ", "real-arj", "a -m1", "Most", false, {{"ARJ1.TXT", "text", 9000}, {"ARJ1.EXE", "binary", 8000}}},
      {"FASTEST.ARJ", "real-arj", "a -m4", "Fastest", false, {{"ARJ4.TXT", "text", 9000}, {"ARJ4.EXE", "binary", 8000}}},
      // unar 1.10 lists Reduce members but unpacks none of them (nor do this machine's unzip
      // and 7z, so nothing here judges that encoder): their rows keep the size and say why
      // they have no checksum.
      {"REDUCE1.ZIP", "zip", "reduce1", "Reduce 1", false, {{"RED1.TXT", "text", 6000}, {"RED1.EXE", "binary", 6000}}},
      {"REDUCE2.ZIP", "zip", "reduce2", "Reduce 2", false, {{"RED2.TXT", "text", 6000}, {"RED2.EXE", "binary", 6000}}},
      {"REDUCE3.ZIP", "zip", "reduce3", "Reduce 3", false, {{"RED3.TXT", "text", 6000}, {"RED3.EXE", "binary", 6000}}},
      {"REDUCE4.ZIP", "zip", "reduce4", "Reduce 4", false, {{"RED4.TXT", "text", 6000}, {"RED4.EXE", "binary", 6000}}},
  };
  return cases;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string OldArchivesScript() { return ShellQuote(std::string(QZ9_SOURCE_DIR) + "/tests/disk/old_archives.py"); }

// Writes every member's original bytes into src/ and every archive into the folder.
void MakeOldArchives(const TempDir& dir) {
  Sh(dir, "mkdir -p src");
  for (const OldArchive& a : OldArchives()) {
    std::string files, names;
    for (const OldMember& m : a.members) {
      // Each member's bytes from its own name, whatever the table's order.
      unsigned seed = 0;
      for (const char* c = m.name; *c; ++c) seed = seed * 31 + static_cast<unsigned char>(*c);
      Sh(dir, "python3 " + OldArchivesScript() + " sample " + m.kind + " " + std::to_string(m.size) + " " +
                  std::to_string(seed) + " src/" + m.name);
      files += std::string(" src/") + m.name;
      names += std::string(" ") + m.name;
    }
    const std::string format = a.format;
    Sh(dir, "touch -d '1993-05-17 10:20:30'" + files);
    if (format.rfind("real-", 0) == 0)
      Sh(dir, "cd src && " + format.substr(5) + " " + a.method + " ../" + a.file + names + " >/dev/null </dev/null");
    else
      Sh(dir, "python3 " + OldArchivesScript() + " " + a.format + " " + a.method + " " + a.file + files);
    // Sound by the archiver's own test, for what it reads (arc reads no PAK methods).
    const bool pakMethod = std::string(a.method) == "crushed" || std::string(a.method) == "distilled";
    if ((format == "arc" && !pakMethod) || format == "real-arc" || format == "real-arj") {
      const std::string tested = Sh(dir, format.substr(format.find('-') + 1) + " t " + a.file + " </dev/null");
      if (tested.find(format == "real-arj" ? "OK" : "No errors detected") == std::string::npos)
        throw std::runtime_error(std::string(a.file) + ": " + tested);
    }
    // The judge of the ZIP encoders beside unar: 7-Zip's test (it reads no Reduce).
    if (format == "zip" && std::string(a.method).rfind("reduce", 0) != 0 &&
        Sh(dir, "7z t " + std::string(a.file)).find("Everything is Ok") == std::string::npos)
      throw std::runtime_error(std::string(a.file) + ": 7z t finds it damaged");
  }
}

// Every original's SHA-256 as sha256sum gives it, by name.
std::map<std::string, std::string> OriginalSums(const TempDir& dir) {
  std::map<std::string, std::string> out;
  std::istringstream lines(Sh(dir, "cd src && sha256sum *"));
  std::string sum, name;
  while (lines >> sum >> name) out[name] = sum;
  return out;
}

// The archives and their members' originals, made once for the tests that read them.
class OldMethods : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::ToolsAvailable() || !ArchiversAvailable()) return;
    made_ = new TempDir;
    try {
      MakeOldArchives(*made_);
    } catch (const std::exception& e) {
      failed_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    delete made_;
    made_ = nullptr;
  }
  void SetUp() override {
    REQUIRE_ARCHIVERS();
    ASSERT_TRUE(failed_.empty()) << failed_;
  }
  static const TempDir& Made() { return *made_; }

 private:
  static inline TempDir* made_ = nullptr;
  static inline std::string failed_;
};

// The members lsar lists ("name<TAB>size", the method) and the bytes unar gives of each, by
// index; nothing when lsar cannot read the file at all.
struct ToolMember {
  std::uint64_t size = 0;
  std::string method;
  std::string unarSha256;
};
std::map<std::string, ToolMember> LsarAndUnar(const TempDir& dir, const std::string& archive) {
  std::map<std::string, ToolMember> out;
  test::ToolResult listed = RunTool(
      "cd " + ShellQuote(dir.Path()) + " && lsar -j " + ShellQuote(archive) +
      " 2>/dev/null | python3 -c 'import sys,json,subprocess,hashlib\nfor e in json.load(sys.stdin)[\"lsarContents\"]:\n"
      " b=subprocess.run([\"unar\",\"-o\",\"-\",\"-i\",sys.argv[1],str(e[\"XADIndex\"])],capture_output=True,stdin=subprocess.DEVNULL).stdout\n"
      " print(\"%s\\t%d\\t%s\\t%s\" % (e[\"XADFileName\"], e[\"XADFileSize\"], e.get(\"XADCompressionName\", \"\"), "
      "hashlib.sha256(b).hexdigest()))' " + ShellQuote(archive));
  if (listed.status != 0) return out;
  std::istringstream lines(listed.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, size;
    ToolMember m;
    std::getline(fields, name, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, m.method, '\t');
    std::getline(fields, m.unarSha256, '\t');
    m.size = std::stoull(size);
    out[name] = m;
  }
  return out;
}

// Each method's archive as lsar and unar read it, then on a FAT disk made by mkfs.fat and
// mcopy: every member listed with its size, the SHA-256 of its original bytes and its bytes
// handed out by path; where unar gives nothing the row says why and keeps no checksum.
TEST_F(OldMethods, MatchTheToolsAndTheOriginals) {
  const TempDir& dir = Made();
  std::string files;
  for (const OldArchive& a : OldArchives()) files += std::string(" ") + a.file;
  Sh(dir, "mkfs.fat -C -n OLDMETHODS sound.img 1440 >/dev/null 2>&1 && mmd -i sound.img ::OLD && mcopy -i sound.img" + files + " ::OLD");
  DeepListing l = ReadImage(dir.File("sound.img"));
  Volume v(dir.File("sound.img"));
  const std::map<std::string, std::string> originals = OriginalSums(dir);
  for (const OldArchive& a : OldArchives()) {
    SCOPED_TRACE(a.file);
    const std::string row = std::string("OLD\\") + a.file;
    const std::map<std::string, ToolMember> tool = LsarAndUnar(dir, a.file);
    std::map<std::string, std::uint64_t> expected;
    for (const OldMember& m : a.members) {
      ASSERT_TRUE(tool.count(m.name)) << m.name << " not listed by lsar";
      const ToolMember& t = tool.at(m.name);
      EXPECT_EQ(t.size, static_cast<std::uint64_t>(m.size)) << m.name;
      EXPECT_EQ(t.method, a.lsarName) << m.name;
      const std::string original = originals.at(m.name);
      // The judge of the encoder: unar gives back the original bytes.
      if (a.unarMustReadIt) {
        EXPECT_EQ(t.unarSha256, original) << m.name << ": unar does not give back the original";
      }
      expected[m.name] = m.size;
    }
    EXPECT_EQ(tool.size(), a.members.size());
    ASSERT_NE(RowOf(l, row), nullptr);
    EXPECT_TRUE(RowOf(l, row)->problem.empty()) << RowOf(l, row)->problem;
    EXPECT_EQ(RowMembers(l, row), expected);
    int hashed = 0;
    for (const OldMember& m : a.members) {
      const DeepRow* r = RowOf(l, row + "\\" + m.name);
      ASSERT_NE(r, nullptr) << m.name;
      EXPECT_EQ(r->size, static_cast<std::uint64_t>(m.size)) << m.name;
      EXPECT_EQ(r->time, "1993-05-17T10:20:30") << m.name;
      const std::string original = originals.at(m.name);
      std::string problem;
      auto bytes = ReadDeepFile(v.volume, r->path, problem);
      if (tool.at(m.name).unarSha256 == original) {
        EXPECT_EQ(r->sha256, original) << m.name << ": " << r->problem;
        EXPECT_TRUE(r->problem.empty()) << m.name << ": " << r->problem;
        ASSERT_TRUE(bytes) << m.name << ": " << problem;
        EXPECT_TRUE(*bytes == test::ReadBytes(dir.File(std::string("src/") + m.name))) << m.name;
        ++hashed;
      } else {
        EXPECT_TRUE(r->sha256.empty()) << m.name;
        EXPECT_FALSE(r->problem.empty()) << m.name;
        EXPECT_FALSE(bytes) << m.name;
        // What unar does with Reduce: nothing, and an exit status of 0.
        if (std::string(a.lsarName).rfind("Reduce", 0) == 0) {
          EXPECT_EQ(r->problem, "the archive gives 0 of its " + std::to_string(m.size) + " bytes");
        }
      }
    }
    // Every method but Reduce is read through for some member at least.
    if (std::string(a.lsarName).rfind("Reduce", 0) != 0) {
      EXPECT_GT(hashed, 0);
    }
  }
}

// Each method's archive damaged two ways: cut short in its last member, and one byte of its
// first member's data changed. The rows lsar still lists are kept, each hashed only where
// unar gives back the original bytes, and otherwise without a checksum and with the reason;
// nothing crashes, and every tool run ends within its limits.
TEST_F(OldMethods, DamagedKeepWhatCanBeRead) {
  const TempDir& dir = Made();
  Sh(dir, "mkdir -p cut bad");
  std::string files;
  for (const OldArchive& a : OldArchives()) {
    const std::string file = a.file;
    // Cut at three quarters; one byte changed a quarter of the way in, within the first
    // member's data.
    Sh(dir, "python3 -c 'import sys\nb=bytearray(open(sys.argv[1],\"rb\").read())\n"
            "open(\"cut/\" + sys.argv[1],\"wb\").write(b[:len(b) * 3 // 4])\n"
            "b[len(b) // 4] ^= 0x5A\nopen(\"bad/\" + sys.argv[1],\"wb\").write(b)' " + file);
    files += " " + file;
  }
  Sh(dir, "mkfs.fat -C -F 12 -s 4 damaged.img 4000 >/dev/null 2>&1 && mmd -i damaged.img ::CUT ::BAD && cd cut && "
          "mcopy -i ../damaged.img" + files + " ::CUT && cd ../bad && mcopy -i ../damaged.img" + files + " ::BAD");
  DeepListing l = ReadImage(dir.File("damaged.img"));
  Volume v(dir.File("damaged.img"));
  const std::map<std::string, std::string> originals = OriginalSums(dir);
  int kept = 0, refused = 0, failedCrc = 0;
  for (const OldArchive& a : OldArchives())
    for (const std::string damage : {"CUT", "BAD"}) {
      const std::string file = damage + "\\" + a.file;
      SCOPED_TRACE(file);
      const DeepRow* archive = RowOf(l, file);
      ASSERT_NE(archive, nullptr);
      const std::map<std::string, ToolMember> tool = LsarAndUnar(dir, Lower(damage) + "/" + a.file);
      std::map<std::string, std::uint64_t> listed;
      for (const auto& [name, t] : tool) listed[name] = t.size;
      EXPECT_EQ(RowMembers(l, file), listed);
      if (tool.empty()) {
        EXPECT_FALSE(archive->problem.empty());
        continue;
      }
      for (const auto& [name, t] : tool) {
        const DeepRow* r = RowOf(l, file + "\\" + name);
        ASSERT_NE(r, nullptr) << name;
        std::string problem;
        auto bytes = ReadDeepFile(v.volume, r->path, problem);
        if (originals.count(name) && t.unarSha256 == originals.at(name)) {
          ++kept;
          EXPECT_EQ(r->sha256, originals.at(name)) << name << ": " << r->problem;
          EXPECT_TRUE(r->problem.empty()) << name << ": " << r->problem;
          EXPECT_TRUE(bytes) << name << ": " << problem;
        } else {
          ++refused;
          EXPECT_TRUE(r->sha256.empty()) << name << " hashed as " << r->sha256;
          EXPECT_FALSE(r->problem.empty()) << name;
          EXPECT_FALSE(bytes) << name;
          EXPECT_FALSE(problem.empty()) << name;
          if (r->problem.find("its bytes fail the archive's CRC") != std::string::npos) ++failedCrc;
        }
      }
    }
  EXPECT_GT(kept, 0);
  EXPECT_GT(refused, 0);
  // The stored members changed in place at least: whole bytes that fail their CRC.
  EXPECT_GE(failedCrc, 2);
}

// The peak resident memory since the call before (Linux: clear_refs 5 resets VmHWM); nothing
// where that cannot be had.
std::optional<long> PeakKilobytes(bool reset) {
  if (reset) {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return std::nullopt;
    bool ok = std::fputs("5", f) >= 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return std::nullopt;
  }
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return std::nullopt;
  char line[256];
  std::optional<long> kb;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

// Files in a folder and below it, by path.
std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> out;
  std::istringstream lines(RunTool("find " + ShellQuote(folder) + " -mindepth 1").output);
  std::string line;
  while (std::getline(lines, line)) out.insert(line);
  return out;
}

// A hand-made ARC archive (stored members), for names no archiver writes: 0x1A, method 2,
// a 13-byte name, sizes, DOS stamp, ARC's CRC-16, the bytes; 0x1A 0x00 at the end.
const char* MakeArcScript = R"PY(
import struct, sys
def crc16(b):
    c = 0
    for x in b:
        c ^= x
        for _ in range(8): c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return c
out = bytearray()
for name, data in [(b'../EVIL.TXT', b'evil\r\n'), (b'/ABS.TXT', b'absolute\r\n'), (b'GOOD.TXT', b'good\r\n')]:
    out += b'\x1a\x02' + name.ljust(13, b'\0') + struct.pack('<IHHHI', len(data), 0x1c21, 0x6000, crc16(data), len(data)) + data
out += b'\x1a\x00'
open(sys.argv[1], 'wb').write(out)
)PY";

// Hostile archives: a zip bomb, 100,000 tiny members, names that lead out of the archive:
// bounded in rows and memory, every problem said, nothing written anywhere.
TEST(DeepArchives, HostileArchivesAreBoundedAndSaid) {
  REQUIRE_ARCHIVERS();
  TempDir dir;
  // The bomb: 200 MiB of zeros in a few hundred K; 100,000 members of a few bytes each; a
  // zip whose members are named ../../ and /.
  Sh(dir, "dd if=/dev/zero bs=1M count=200 2>/dev/null | zip -q -9 BOMB.ZIP - && "
          "python3 -c \"import zipfile\nz=zipfile.ZipFile('MANY.ZIP','w')\nfor i in range(100000): z.writestr('%05d' % i, b'x')\" && "
          "python3 -c \"import zipfile\nz=zipfile.ZipFile('EVIL.ZIP','w')\nz.writestr('../../evil.txt', b'evil')\n"
          "z.writestr('/tmp/abs-evil.txt', b'abs')\nz.writestr('ok.txt', b'ok')\"");
  std::string arc = MakeArcScript;
  test::WriteBytes(dir.File("makearc.py"), Bytes(arc.begin(), arc.end()));
  Sh(dir, "python3 makearc.py EVIL.ARC");
  ASSERT_NE(Sh(dir, "lsar -j EVIL.ARC").find("../EVIL.TXT"), std::string::npos);
  // A FAT12 volume large enough for the archive of 100,000 members.
  // The archive of many members last, so that the rows it leaves out are its own.
  Sh(dir, "mkfs.fat -C -F 12 -s 16 d.img 24000 >/dev/null 2>&1 && mcopy -i d.img BOMB.ZIP EVIL.ZIP EVIL.ARC :: && "
          "mmd -i d.img ::SUB && mcopy -i d.img MANY.ZIP ::SUB");
  const std::set<std::string> before = FilesUnder(dir.Path());
  Volume v(dir.File("d.img"));
  const std::optional<long> base = PeakKilobytes(true);
  DeepListing l = ReadDeep(v.volume);
  const std::optional<long> peak = PeakKilobytes(false);
  // Under AddressSanitizer resident memory measures the sanitizer's shadow and quarantine, not
  // the reader: the bound is checked in the plain build.
  if (base && peak && !SanitizedBuild) {
    EXPECT_LT(*peak - *base, 64 * 1024) << "peak resident memory rose by " << (*peak - *base) << " K";
  }

  const DeepRow* bomb = RowOf(l, "BOMB.ZIP\\-");
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->size, 200u << 20);
  EXPECT_TRUE(bomb->sha256.empty());
  EXPECT_NE(bomb->problem.find("over the size limit"), std::string::npos) << bomb->problem;

  const DeepRow* out = RowOf(l, "EVIL.ZIP\\..\\..\\evil.txt");
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out->problem.find("leads out"), std::string::npos) << out->problem;
  EXPECT_EQ(out->sha256, Sha256Hex("evil"));
  const DeepRow* absolute = RowOf(l, "EVIL.ZIP\\tmp\\abs-evil.txt");
  ASSERT_NE(absolute, nullptr);
  EXPECT_NE(absolute->problem.find("absolute"), std::string::npos) << absolute->problem;
  EXPECT_TRUE(RowOf(l, "EVIL.ZIP\\ok.txt")->problem.empty());
  // The same through lsar and unar.
  const DeepRow* arcOut = RowOf(l, "EVIL.ARC\\..\\EVIL.TXT");
  ASSERT_NE(arcOut, nullptr);
  EXPECT_NE(arcOut->problem.find("leads out"), std::string::npos) << arcOut->problem;
  EXPECT_EQ(arcOut->sha256, Sha256Hex("evil\r\n"));
  ASSERT_TRUE(RowOf(l, "EVIL.ARC\\ABS.TXT"));
  EXPECT_NE(RowOf(l, "EVIL.ARC\\ABS.TXT")->problem.find("absolute"), std::string::npos);
  EXPECT_EQ(RowOf(l, "EVIL.ARC\\GOOD.TXT")->sha256, Sha256Hex("good\r\n"));

  // 100,000 members: the disk's rows stop at the limit, and say so.
  EXPECT_TRUE(l.truncated);
  EXPECT_EQ(l.rows.size(), DeepLimits{}.maxRowsPerDisk);
  EXPECT_NE(l.rows.back().problem.find("limit of 10000"), std::string::npos) << l.rows.back().problem;
  EXPECT_EQ(l.rows.back().inArchive, "SUB\\MANY.ZIP");
  // Nothing was written: no file came or went in the test's folder.
  EXPECT_EQ(FilesUnder(dir.Path()), before);
  // Nor where the names lead, from the test's folder, from the working folder or from the root.
  const std::string cwd = std::filesystem::current_path().string();
  for (const std::string& from : {dir.Path(), dir.Path() + "/src", cwd, std::string("/")})
    for (const char* name : {"../evil.txt", "../../evil.txt", "../EVIL.TXT", "ABS.TXT"})
      EXPECT_FALSE(std::filesystem::exists(from + "/" + name)) << from << "/" << name;
  EXPECT_FALSE(std::filesystem::exists("/tmp/abs-evil.txt"));
}

// lsar or unar that hang, or unar that pours out bytes without end: killed at the limit,
// every process of theirs gone, the problem said.
TEST(DeepArchives, HangingOrRunawayToolsAreStopped) {
  REQUIRE_ARCHIVERS();
  TempDir dir;
  Sh(dir, "for i in $(seq 1 100); do echo \"line $i\"; done > README.TXT && arc a T.ARC README.TXT >/dev/null && "
          "mkfs.fat -C d.img 720 >/dev/null 2>&1 && mcopy -i d.img T.ARC ::");
  // Fakes earlier on PATH: each waits under a marker no other process carries, not even this
  // test run in another build at the same time (the marker holds this process's number).
  const std::string pid = std::to_string(::getpid());
  const std::string hangLsar = "sleep 31.1" + pid, hangUnar = "sleep 31.2" + pid;
  const std::string pourUnar = "cat /dev/zero " + dir.File("pour") + "/zero";
  Sh(dir, "mkdir hang pour && printf '#!/bin/sh\\nexec " + hangLsar + "\\n' > hang/lsar && chmod +x hang/lsar && "
          "printf '#!/bin/sh\\nexec " + hangUnar + "\\n' > hang/unar && chmod +x hang/unar && "
          "printf '#!/bin/sh\\nexec " + pourUnar + "\\n' > pour/unar && chmod +x pour/unar && "
          "ln -s \"$(command -v lsar)\" pour/lsar");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  DeepLimits limits;
  limits.maxMemberSeconds = 1;
  limits.maxMemberBytes = 1 << 20;
  struct Case {
    const char* fakes;
    double seconds;              // the time limit: far off where the size limit is to stop it
    const char* archiveProblem;  // in the archive's row
    const char* memberProblem;   // in README.TXT's row; none when it is not listed
  } cases[] = {
      {"hang", 1, "lsar over the time limit of 1 s", nullptr},
      {"pour", 60, "", "over the size limit of 1 MiB"},
  };
  for (const Case& c : cases) {
    limits.maxMemberSeconds = c.seconds;
    ::setenv("PATH", (dir.File(c.fakes) + ":" + path).c_str(), 1);
    Volume v(dir.File("d.img"));
    DeepListing l = ReadDeep(v.volume, limits);
    ::setenv("PATH", path.c_str(), 1);
    const DeepRow* archive = RowOf(l, "T.ARC");
    ASSERT_NE(archive, nullptr) << c.fakes;
    if (*c.archiveProblem) {
      EXPECT_NE(archive->problem.find(c.archiveProblem), std::string::npos) << archive->problem;
    } else {
      EXPECT_TRUE(archive->problem.empty()) << archive->problem;
    }
    const DeepRow* member = RowOf(l, "T.ARC\\README.TXT");
    if (!c.memberProblem) {
      EXPECT_EQ(member, nullptr);
      continue;
    }
    ASSERT_NE(member, nullptr) << c.fakes;
    EXPECT_TRUE(member->sha256.empty());
    EXPECT_NE(member->problem.find(c.memberProblem), std::string::npos) << member->problem;
  }
  // The hanging unar: the member's row stays, with the time limit said.
  limits.maxMemberSeconds = 1;
  Sh(dir, "rm hang/lsar && ln -s \"$(command -v lsar)\" hang/lsar");
  ::setenv("PATH", (dir.File("hang") + ":" + path).c_str(), 1);
  Volume v(dir.File("d.img"));
  DeepListing l = ReadDeep(v.volume, limits);
  ::setenv("PATH", path.c_str(), 1);
  const DeepRow* member = RowOf(l, "T.ARC\\README.TXT");
  ASSERT_NE(member, nullptr);
  EXPECT_NE(member->problem.find("over the time limit of 1 s"), std::string::npos) << member->problem;
  // Each marker's first letter in brackets: the pattern then never matches pgrep's own shell.
  const auto pattern = [](const std::string& marker) { return "[" + marker.substr(0, 1) + "]" + marker.substr(1); };
  EXPECT_EQ(RunTool("pgrep -f " + ShellQuote(pattern(hangLsar) + "|" + pattern(hangUnar) + "|" + pattern(pourUnar))).status, 1)
      << "a killed tool lives on";
}

// The real diskettes, read where they lie: every folder and file as mdir lists it, and the
// members of every archive among them as lsar lists them (on a copy mtype gives).
TEST(DeepReaderOnRealDisks, TreesAndArchivesMatchTheTools) {
  const std::string folder = test::RealDisksFolder();
  if (std::string missing = test::RealDisksMissing(folder); !missing.empty()) GTEST_SKIP() << missing;
  REQUIRE_TOOLS();
  const bool lsar = RunTool("command -v lsar").status == 0;
  int disks = 0, archives = 0;
  for (const std::string& file : FilesUnder(folder)) {
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".img") != 0) continue;
    DeepListing l = ReadImage(file);
    test::ToolResult mdir = RunTool("mdir -/ -a -i " + ShellQuote(file) + " ::");
    if (mdir.status != 0) continue;  // a disk mtools cannot read (no parameter block)
    ++disks;
    EXPECT_EQ(AsMdir(l), ParseMdir(mdir.output)) << file;
    EXPECT_EQ(l.label, test::MdirLabel(test::ReadBytes(file))) << file;
    EXPECT_FALSE(l.truncated) << file;
    TempDir dir;
    for (const DeepRow& r : l.rows) {
      if (!r.inArchive.empty() || r.directory) continue;
      EXPECT_FALSE(r.sha256.empty()) << file << " " << r.path << ": " << r.problem;
      if (!lsar) continue;
      std::string dosPath = r.path;
      std::replace(dosPath.begin(), dosPath.end(), '\\', '/');
      Sh(dir, "mtype -i " + ShellQuote(file) + " " + ShellQuote("::" + dosPath) + " > f.bin");
      EXPECT_EQ(FileSha256(dir, "f.bin"), r.sha256) << r.path;
      std::map<std::string, std::uint64_t> members = RowMembers(l, r.path);
      if (RunTool("lsar " + ShellQuote(dir.File("f.bin"))).status != 0) {
        // Not an archive to lsar either (a program, a text), or one it cannot read.
        EXPECT_TRUE(members.empty()) << r.path;
        continue;
      }
      ++archives;
      EXPECT_EQ(members, ToolMembers(dir, "f.bin", "lsar")) << file << " " << r.path;
    }
  }
  EXPECT_GT(disks, 0);
  std::cout << disks << " real disks and " << archives << " archives on them compared\n";
}

}  // namespace
}  // namespace qz9
