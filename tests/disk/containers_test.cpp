// Diskette images in the formats of archives of old diskettes: IMD, TD0 and CQM made by
// dsktrans, gzip, zip, 7z and tar made by their own tools. Each is read exactly as its raw
// image; only raw images are written; flux images, bombs and damaged files are refused with
// a reason.
#include <gtest/gtest.h>

#include <functional>

#include "read/disk_change.h"
#include "platform/disk/container_image.h"
#include "platform/disk/diskette.h"
#include "platform/disk/fat12_volume.h"
#include "platform/disk/image_formats.h"
#include "platform/disk/teledisk.h"
#include "support/disk_images.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::ShellQuote;

bool FormatToolsAvailable() {
  static const bool available =
      test::ToolsAvailable() &&
      test::RunTool("command -v dsktrans && command -v gzip && command -v zip && command -v tar && command -v 7z").status == 0;
  return available;
}
#define REQUIRE_FORMAT_TOOLS() \
  if (!FormatToolsAvailable()) GTEST_SKIP() << "dsktrans, gzip, zip, tar, 7z or mtools missing"

void RunOk(const std::string& command) {
  test::ToolResult r = test::RunTool(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// A raw image in a temporary folder and copies of it made by the tools.
struct Formats {
  explicit Formats(const Bytes& raw, bool forceIbm160 = false) : raw_(raw) {
    test::WriteBytes(Path("disk.img"), raw);
    force_ = forceIbm160 ? " -format ibm160" : "";
  }
  std::string Path(const std::string& name) const { return dir.File(name); }
  // dsktrans's copy in a libdsk format ("imd", "tele", "copyqm").
  Bytes Container(const std::string& type) {
    std::string out = Path("disk." + type);
    RunOk("dsktrans -itype raw -otype " + type + force_ + " " + ShellQuote(Path("disk.img")) + " " + ShellQuote(out) +
        " >/dev/null");
    return test::ReadBytes(out);
  }
  Bytes Gzipped(const Bytes& bytes, const std::string& name) {
    test::WriteBytes(Path(name), bytes);
    RunOk("gzip -9 -f -n " + ShellQuote(Path(name)));
    return test::ReadBytes(Path(name + ".gz"));
  }
  test::TempDir dir;
  Bytes raw_;
  std::string force_;
};

// A program with drive A holding one image from the in-memory host.
struct Reading {
  explicit Reading(int dos = 2) : t(true, dos) { t.fs().AddDirectory("/d"); }
  void Insert(const std::string& name, const Bytes& bytes, const std::string& member = "") {
    t.fs().Put("/d/" + name, bytes);
    t.mm.drives.AddImage('A', ImageSource{"/d/" + name, member});
  }
  void Read() {
    t.keys().Type("A" + std::string(4, '\r'));
    ReadDiskDirectory(p);
  }
  test::TestProgram t;
  Program& p = t.p;
};

// The read of one image, as far as the catalogue takes it in.
struct ReadResult {
  int diskType = 0, clusterSize = 0, kindCapacity = 0, volumeNameRow = 0;
  std::string freeSpace;
  float spaceUsed = 0;
  std::vector<std::string> rows;
  bool operator==(const ReadResult&) const = default;
};

ReadResult ReadImage(int dos, const std::string& name, const Bytes& bytes, const std::string& member = "") {
  Reading r(dos);
  r.Insert(name, bytes, member);
  r.Read();
  ReadResult out;
  const Reader& rd = r.p.reader;
  out.diskType = rd.DiskType, out.clusterSize = rd.clusterSize, out.kindCapacity = DiskKindCapacity(rd);
  out.volumeNameRow = rd.EntryList.volumeNameRow, out.freeSpace = rd.freeSpaceText, out.spaceUsed = rd.spaceUsedSum;
  for (int i = 1; i <= rd.EntryList.count; ++i) {
    const DirectoryEntry& e = rd.EntryList.rows[static_cast<std::size_t>(i)];
    out.rows.push_back(e.name + "|" + e.date + "|" + e.size + "|" + e.category);
  }
  return out;
}

std::vector<test::DiskFile> SomeFiles() {
  return {{"COMMAND.COM", std::string(17792, 'c'), "1983-03-08 12:00:00"},
          {"README.TXT", "read me", "1999-12-31 23:59:00"},
          {"NOTES.DOC", std::string(2600, 'n'), "1990-07-04 12:00:00"}};
}

TEST(ImageFormats, RecognisedByTheirFirstBytes) {
  struct Row {
    const char* what;
    std::string head;
    ImageFormat format;
  };
  std::string tar(512, '\0');
  tar.replace(257, 5, "ustar");
  const Row rows[] = {
      {"a FAT boot sector", "\xEB\x3C\x90mkfs.fat", ImageFormat::Raw},
      {"nothing", "", ImageFormat::Raw},
      {"gzip", "\x1F\x8B\x08", ImageFormat::Gzip},
      {"zip", "PK\x03\x04", ImageFormat::Zip},
      {"7z", std::string("7z\xBC\xAF\x27\x1C", 6), ImageFormat::SevenZip},
      {"tar", tar, ImageFormat::Tar},
      {"IMD", "IMD 1.18: 01/01/2000", ImageFormat::ImageDisk},
      {"TD0", "TD\x00", ImageFormat::TeleDisk},
      {"TD0 advanced", "td\x00", ImageFormat::TeleDiskAdvanced},
      {"CQM", "CQ\x14", ImageFormat::CopyQm},
      {"CPC DSK", "MV - CPCEMU Disk-File", ImageFormat::CpcDsk},
      {"SCP", "SCP\x19", ImageFormat::SuperCardPro},
      {"HFE", "HXCPICFE", ImageFormat::Hfe},
      {"HFE 3", "HXCHFEV3", ImageFormat::Hfe},
      {"86F", "86BF\x0C\x02", ImageFormat::Bitstream86f},
      {"KryoFlux", std::string("\x0D\x04\x20\x00host_date=2020.01.01", 24), ImageFormat::KryoFlux},
      {"IPF", "CAPS", ImageFormat::Ipf},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(RecogniseImage(Bytes(r.head.begin(), r.head.end())), r.format);
  }
  for (ImageFormat flux : {ImageFormat::SuperCardPro, ImageFormat::KryoFlux, ImageFormat::Hfe, ImageFormat::Bitstream86f})
    EXPECT_EQ(InfoOf(flux).family, FormatFamily::Flux);
}

// Every kind, as IMD, TD0 and CQM copies, gzip of the raw image and of the IMD copy: the same
// kind, entries, sizes, dates, free space and space used as the raw image, under both DOS
// versions. The 160K disk has no parameter block: libdsk's own guess of its geometry is wrong,
// the media byte's is taken.
TEST(ContainerImages, EveryFormatReadsAsItsRawImage) {
  REQUIRE_FORMAT_TOOLS();
  for (int kilobytes : {160, 180, 320, 360, 720, 1200, 1440, 2880, 1680}) {
    SCOPED_TRACE(std::to_string(kilobytes) + "K");
    Bytes raw = test::MakeImage(test::DiskLayout(kilobytes, kilobytes == 160 ? "" : "DISK", SomeFiles(), {"DATA"}));
    if (kilobytes == 160) std::fill(raw.begin() + 0x0B, raw.begin() + 0x1C, 0);
    Formats f(raw, kilobytes == 160);
    std::vector<std::pair<std::string, Bytes>> copies = {
        {"disk.imd", f.Container("imd")},
        {"disk.td0", f.Container("tele")},
        {"disk.cqm", f.Container("copyqm")},
    };
    copies.push_back({"disk.img.gz", f.Gzipped(raw, "plain.img")});
    copies.push_back({"disk.imd.gz", f.Gzipped(copies[0].second, "copy.imd")});
    for (int dos : {1, 2}) {
      ReadResult expected = ReadImage(dos, "disk.img", raw);
      ASSERT_NE(expected.diskType, 0);
      ASSERT_GE(expected.rows.size(), 4u);
      for (const auto& [name, bytes] : copies) {
        SCOPED_TRACE(name + " DOS " + std::to_string(dos));
        EXPECT_TRUE(ReadImage(dos, name, bytes) == expected);
      }
    }
  }
}

// Teledisk's advanced compression, packed by a small independent encoder
// (tests/disk/advanced_td0.py) and checked by libdsk's own unpacker through dsktrans.
TEST(ContainerImages, TeledisksAdvancedCompression) {
  REQUIRE_FORMAT_TOOLS();
  for (int kilobytes : {360, 1440}) {
    SCOPED_TRACE(kilobytes);
    Bytes raw = test::MakeImage(test::DiskLayout(kilobytes, "PACKED", SomeFiles(), {"DATA"}));
    Formats f(raw);
    Bytes plain = f.Container("tele");
    const std::string packedPath = f.Path("packed.td0"), back = f.Path("back.img");
    RunOk("python3 " + ShellQuote(std::string(QZ9_SOURCE_DIR) + "/tests/disk/advanced_td0.py") + " " +
          ShellQuote(f.Path("disk.tele")) + " " + ShellQuote(packedPath));
    RunOk("dsktrans -itype tele -otype raw " + ShellQuote(packedPath) + " " + ShellQuote(back) + " >/dev/null");
    ASSERT_TRUE(test::ReadBytes(back) == raw) << "dsktrans does not read the packed image back";
    Bytes packed = test::ReadBytes(packedPath);
    ASSERT_EQ(RecogniseImage(packed), ImageFormat::TeleDiskAdvanced);
    EXPECT_LT(packed.size(), plain.size());

    std::string problem;
    auto expanded = ExpandAdvancedTeleDisk(packed, MaxImageBytes, problem);
    ASSERT_TRUE(expanded) << problem;
    ASSERT_GE(expanded->size(), plain.size());
    EXPECT_TRUE(Bytes(expanded->begin(), expanded->begin() + static_cast<long>(plain.size())) == plain);
    for (int dos : {1, 2}) EXPECT_TRUE(ReadImage(dos, "packed.td0", packed) == ReadImage(dos, "disk.img", raw));

    // A damaged header, a damaged stream, a stream cut short: a reason or a damaged read, never a crash.
    Bytes badHeader = packed;
    badHeader[5] ^= 0xFF;
    EXPECT_FALSE(ExpandAdvancedTeleDisk(badHeader, MaxImageBytes, problem));
    EXPECT_EQ(problem, "its Teledisk header is damaged");
    for (unsigned seed = 1; seed <= 6; ++seed) {
      Bytes bad = packed;
      if (seed % 2) bad.resize(12 + (bad.size() - 12) * seed / 7);
      else for (std::size_t i = 12 + seed; i < bad.size(); i += 97 * seed) bad[i] ^= 0x3C;
      Reading r;
      r.Insert("bad.td0", bad);
      r.Read();
      EXPECT_LE(r.p.reader.EntryList.count, EntryListRows);
    }
  }
}

// The geometry comes from the parameter block, the media byte or the container: libdsk's guess
// for a 160K disk without a parameter block (9 sectors a track) is not taken.
TEST(ContainerImages, OurGeometryDecisionNotLibdsks) {
  REQUIRE_FORMAT_TOOLS();
  struct Row {
    int kilobytes;
    Geometry geometry;
  };
  for (const Row& r : {Row{160, {40, 1, 8}}, Row{360, {40, 2, 9}}, Row{1440, {80, 2, 18}}, Row{1680, {80, 2, 21}}}) {
    SCOPED_TRACE(r.kilobytes);
    Bytes raw = test::MakeImage(test::DiskLayout(r.kilobytes));
    if (r.kilobytes == 160) std::fill(raw.begin() + 0x0B, raw.begin() + 0x1C, 0);
    Formats f(raw, r.kilobytes == 160);
    std::string problem;
    auto decoded = DecodeContainer(f.Container("imd"), "imd", problem);
    ASSERT_TRUE(decoded) << problem;
    EXPECT_EQ(decoded->geometry, r.geometry);
    EXPECT_TRUE(decoded->sectors == raw);
    EXPECT_EQ(std::count(decoded->statuses.begin(), decoded->statuses.end(), SectorOk),
              static_cast<long>(raw.size() / 512));
  }
}

// Only raw images are written: a list file onto any other format is refused as onto a
// write-protected diskette, and nothing changes.
TEST(ContainerImages, OnlyRawImagesAreWritten) {
  REQUIRE_FORMAT_TOOLS();
  Bytes raw = test::MakeImage(test::DiskLayout(360, "DISK", SomeFiles()));
  Formats f(raw);
  const std::vector<std::pair<std::string, Bytes>> images = {
      {"disk.img", raw}, {"disk.imd", f.Container("imd")}, {"disk.td0", f.Container("tele")}, {"disk.img.gz", f.Gzipped(raw, "p.img")}};
  for (const auto& [name, bytes] : images) {
    SCOPED_TRACE(name);
    Reading r;
    r.Insert(name, bytes);
    WriteResult result = r.t.mm.drives.WriteFile("A:DIR-LIST", Bytes(200, 'x'));
    if (name == "disk.img") {
      EXPECT_EQ(result, WriteResult::Ok);
      EXPECT_FALSE(r.t.fs().files.at("/d/" + name) == bytes);
    } else {
      EXPECT_EQ(result, WriteResult::ReadOnly);
      EXPECT_TRUE(r.t.fs().files.at("/d/" + name) == bytes);
      EXPECT_EQ(r.t.mm.drives.DeleteFile("A:README.TXT"), false);
    }
  }
}

// Archives: every image inside in natural name order, read-only, read into memory only.
TEST(ArchiveImages, EveryImageInsideInNaturalOrder) {
  REQUIRE_FORMAT_TOOLS();
  test::TempDir dir;
  Bytes raw = test::MakeImage(test::DiskLayout(360, "DISK", SomeFiles()));
  Formats f(raw);
  Bytes imd = f.Container("imd");
  RunOk("mkdir -p " + ShellQuote(dir.File("in/sub")));
  for (const char* name : {"DISK10.IMG", "disk2.img", "Disk1.IMG", "sub/DISK3.IMA"}) test::WriteBytes(dir.File(std::string("in/") + name), raw);
  test::WriteBytes(dir.File("in/DISK4.IMD"), imd);
  test::WriteBytes(dir.File("in/README.TXT"), Bytes(100, 'r'));
  test::WriteBytes(dir.File("in/UNNAMED"), raw);  // no image extension, the size of a 360K disk
  const std::string in = ShellQuote(dir.File("in"));
  RunOk("cd " + in + " && zip -q -r ../disks.zip .");
  RunOk("cd " + in + " && tar -cf ../disks.tar *");
  RunOk("cd " + in + " && tar -czf ../disks.tgz *");
  RunOk("cd " + in + " && 7z a -bd -bb0 ../disks.7z . >/dev/null");
  const std::vector<std::string> order = {"Disk1.IMG", "disk2.img", "DISK4.IMD", "DISK10.IMG", "sub/DISK3.IMA", "UNNAMED"};
  ReadResult expected = ReadImage(2, "disk.img", raw);
  for (const char* archive : {"disks.zip", "disks.tar", "disks.tgz", "disks.7z"}) {
    SCOPED_TRACE(archive);
    MemoryFs fs;
    fs.AddDirectory("/d");
    Bytes bytes = test::ReadBytes(dir.File(archive));
    fs.Put(std::string("/d/") + archive, bytes);
    ImageListing listing = ListImages(fs, std::string("/d/") + archive);
    EXPECT_EQ(listing.problem, "");
    std::vector<std::string> members;
    for (const ImageSource& s : listing.images) members.push_back(s.member.substr(s.member.rfind("./", 0) == 0 ? 2 : 0));
    EXPECT_EQ(members, order);
    for (const ImageSource& s : listing.images) {
      SCOPED_TRACE(s.member);
      EXPECT_TRUE(ReadImage(2, archive, bytes, s.member) == expected);
      EXPECT_EQ(OpenDiskette(fs, s)->Access(), DeviceAccess::WriteProtected);
    }
    // Reading changed nothing and made no file.
    EXPECT_EQ(fs.files.size(), 1u);
    EXPECT_TRUE(fs.files.at(std::string("/d/") + archive) == bytes);
  }
}

// Hostile member names are names only: nothing is ever written for them.
TEST(ArchiveImages, MembersWithParentFolderNamesAreOnlyNames) {
  REQUIRE_FORMAT_TOOLS();
  test::TempDir dir;
  Bytes raw = test::MakeImage(test::DiskLayout(360, "DISK", SomeFiles()));
  test::WriteBytes(dir.File("raw.img"), raw);
  // Python's zipfile writes the names as given.
  RunOk("cd " + ShellQuote(dir.Path()) +
      " && python3 -c \"import zipfile; z = zipfile.ZipFile('evil.zip', 'w'); "
      "[z.write('raw.img', n) for n in ('../../escape.img', '/abs/olute.img', 'a/../../up.img')]; z.close()\"");
  MemoryFs fs;
  fs.AddDirectory("/d");
  fs.Put("/d/evil.zip", test::ReadBytes(dir.File("evil.zip")));
  ImageListing listing = ListImages(fs, "/d/evil.zip");
  ASSERT_EQ(listing.images.size(), 3u);
  ReadResult expected = ReadImage(2, "disk.img", raw);
  for (const ImageSource& s : listing.images) {
    SCOPED_TRACE(s.member);
    EXPECT_EQ(s.Name().find('/'), std::string::npos);
    EXPECT_TRUE(ReadImage(2, "evil.zip", fs.files.at("/d/evil.zip"), s.member) == expected);
  }
  EXPECT_EQ(fs.files.size(), 1u);
}

// What cannot be read says why, on the read's error report, and nothing is added.
TEST(DamagedImages, RefusedWithAReason) {
  REQUIRE_FORMAT_TOOLS();
  Bytes raw = test::MakeImage(test::DiskLayout(360, "DISK", SomeFiles()));
  Formats f(raw);
  Bytes imd = f.Container("imd"), td0 = f.Container("tele");
  test::TempDir dir;
  // A zip whose member unpacks to 6 MB of zeros; a gzip of 64 MB of zeros; a zip member
  // stored with Implode, which libarchive cannot unpack.
  RunOk("head -c 6291456 /dev/zero > " + ShellQuote(dir.File("BOMB.IMG")) + " && cd " + ShellQuote(dir.Path()) +
      " && zip -q -9 bomb.zip BOMB.IMG && head -c 67108864 /dev/zero | gzip -1 > big.img.gz");
  RunOk("cd " + ShellQuote(dir.Path()) +
      " && python3 -c \"import zipfile, struct; z = zipfile.ZipFile('old.zip', 'w'); z.writestr('DISK1.IMG', bytes(368640)); z.close(); "
      "d = bytearray(open('old.zip', 'rb').read()); d[8:10] = struct.pack('<H', 6); c = d.find(b'PK\\\\x01\\\\x02'); "
      "d[c + 10:c + 12] = struct.pack('<H', 6); open('old.zip', 'wb').write(d)\"");
  Bytes gz = f.Gzipped(raw, "g.img");
  struct Case {
    std::string what, name;
    Bytes bytes;
    std::string member, reason;
  };
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  std::vector<Case> cases = {
      {"SCP", "DISK.SCP", text("SCP\x19\x00\x01\x4F"), "", "DISK.SCP is a SuperCard Pro flux image (SCP), not a sector image."},
      {"HFE", "DISK.HFE", text("HXCPICFE\x00\x50\x02"), "", "DISK.HFE is an HxC Floppy Emulator bitstream image (HFE), not a"},
      {"86F", "DISK.86F", text("86BF\x0C\x02"), "", "DISK.86F is an 86Box bitstream image (86F), not a sector image."},
      {"KryoFlux", "track00.0.raw", text(std::string("\x0D\x04\x20\x00host_date=2020.01.01", 24)), "", "track00.0.raw is a KryoFlux flux stream, not a sector image."},
      {"zip bomb", "bomb.zip", test::ReadBytes(dir.File("bomb.zip")), "BOMB.IMG", "BOMB.IMG: it unpacks to more than 4 MB, more than any diskette holds."},
      {"gzip bomb", "big.img.gz", test::ReadBytes(dir.File("big.img.gz")), "", "big.img.gz: it unpacks to more than 4 MB, more than any diskette holds."},
      {"gzip cut short", "cut.img.gz", Bytes(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2)), "", "cut.img.gz: the gzip data is cut short."},
      {"gzip damaged", "bad.img.gz", [&] { Bytes b = gz; for (std::size_t i = 20; i < 60; ++i) b[i] ^= 0x5A; return b; }(), "", "bad.img.gz: the gzip data is damaged."},
      {"Implode", "old.zip", test::ReadBytes(dir.File("old.zip")), "DISK1.IMG", "DISK1.IMG: libarchive cannot unpack it ("},
      {"IMD header only", "cut.imd", Bytes(imd.begin(), imd.begin() + 40), "", "cut.imd: it is cut short or damaged: not one sector of it can be read."},
      {"TD0 header only", "cut.td0", Bytes(td0.begin(), td0.begin() + 12), "", "cut.td0: it is cut short or damaged: not one sector of it can be read."},
      {"larger than any diskette", "huge.imd", [&] { Bytes b = imd; b.resize(MaxImageBytes + 1, 0); return b; }(), "", "huge.imd: it is larger than 4 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reading r;
    r.Insert(c.name, c.bytes, c.member);
    r.Read();
    EXPECT_EQ(r.p.reader.DiskType, 0);
    EXPECT_EQ(r.p.reader.EntryList.count, 0);
    std::string page = test::PageText(r.p);
    EXPECT_NE(page.find("Error reading drive A:  Drive did not respond"), std::string::npos) << page;
    EXPECT_NE(page.find(c.reason), std::string::npos) << page;
    EXPECT_EQ(r.t.fs().files.size(), 1u);
  }
}

// Containers cut anywhere, or with bytes changed, never crash or hang the program: libdsk's
// own failures are contained, and what can be read is read.
TEST(DamagedImages, CutAndChangedContainersNeverCrash) {
  REQUIRE_FORMAT_TOOLS();
  Bytes raw = test::MakeImage(test::DiskLayout(360, "DISK", SomeFiles()));
  Formats f(raw);
  for (const char* type : {"imd", "tele", "copyqm"}) {
    Bytes good = f.Container(type);
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(seed));
      Bytes bad = good;
      if (seed % 2) bad.resize(bad.size() * seed / 13);
      else for (unsigned i = 0; i < seed * 3; ++i) bad[(i * 7919 + seed * 104729) % std::min<std::size_t>(bad.size(), 2000)] ^= 0xA5;
      Reading r;
      r.Insert(std::string("disk.") + type, bad);
      r.Read();
      EXPECT_GE(r.p.reader.DiskType, 0);
      EXPECT_LE(r.p.reader.EntryList.count, EntryListRows);
    }
  }
}

}  // namespace
}  // namespace qz9
