// One disk's list file written by menu option 3 onto an arbitrary diskette image in drive A,
// twice (a first file, then a shorter or longer one over it), and the same list written to
// a folder drive as the yardstick. The image never changes its size, nothing else on the
// host is written, a list file not reported as failed reads back as the folder's copy, and
// one reported as failed left the image as it was.
//
// Input: byte 0 control (bit 0: the first DOS's numbering; bits 1-2: zeros appended up to
// a 160, 320 or 360 KB image; bits 3-7: the first list's entries), byte 1 the second
// list's entries (modulo 48), then the image.
#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_program.h"
#include "app/listings.h"
#include "reader/reader.h"

using namespace qz9;
using qz9::fuzz::FuzzProgram;

namespace {

const char* const ImagePath = "/a.img";

void FillList(Program& p, int count) {
  EntryList& list = p.reader.EntryList;
  list.count = count;
  list.volumeNameRow = count > 0 ? 1 : 0;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(1000 + i).substr(1);
    list.rows[static_cast<std::size_t>(i)] =
        DirectoryEntry{i == 1 ? "FUZZDISK    " : "FILE" + number + " .TXT", "01/01/87", std::to_string(i * 997),
                       i % 3 ? "Text" : "Program", "Entry " + number + " of the list"};
  }
}

// The list written by option 3 after its gather, onto the drive given; whether the screen
// reported the write as failed.
bool WriteList(FuzzProgram& f, int count, char drive) {
  FillList(f.p, count);
  f.Keys(std::string("1") + drive + "\r\r");
  WriteDiskListFile(f.p, f.p.reader.EntryList, f.p.listings);
  for (int row = 1; row <= 25; ++row)
    if (f.p.console.Screen.RowText(f.p.console.Screen.ActivePage(), row).find("not saved") != std::string::npos)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 400000) return 0;
  const std::uint8_t control = data[0];
  const int dos = (control & 1) ? 1 : 2;
  static const std::size_t padded[] = {0, 163840, 327680, 368640};
  const std::size_t imageSize = std::max(size - 2, padded[(control >> 1) & 3]);
  Bytes image(imageSize, 0);
  std::copy(data + 2, data + size, image.begin());
  // Up to 47 entries: lists of up to 4 KB, chains of several clusters; longer lists cost
  // time in formatting, not in the image.
  const int counts[2] = {control >> 3, data[1] % 48};

  FuzzProgram f(true, dos);
  f.mm.fs.AddDirectory("/b");
  f.mm.drives.MapFolder('B', "/b");
  f.mm.fs.files[ImagePath] = std::move(image);
  f.mm.drives.AddImage('A', ImagePath);
  DiskIndex& x = f.p.catalog.DiskIndex;
  x.diskCount = 1;
  x.recordCount = 1;
  x.entries[1] = {"FUZZDISK Double-Sided 9-sect 354K free", 1, 1};
  f.p.listings.ChosenDiskNumber = 1;
  f.p.listings.ChosenDiskName = "FUZZDISK";
  f.p.ParameterTable.entry[Entry::ListFile] = "DIR-LIST";

  for (int count : counts) {
    FUZZ_CHECK(WriteList(f, count, 'B'));
    const Bytes expected = *f.File("/b/DIR-LIST");
    const Bytes imageBefore = *f.File(ImagePath);
    const bool written = WriteList(f, count, 'A');
    FUZZ_CHECK(f.File(ImagePath)->size() == imageSize);
    FUZZ_CHECK(f.mm.fs.files.size() == 2);  // the image and the folder's copy
    if (written) {
      std::optional<Bytes> back = f.mm.drives.ReadFile("A:dir-list");
      FUZZ_CHECK(back && *back == expected);
    } else {
      FUZZ_CHECK(*f.File(ImagePath) == imageBefore);  // a write that failed changed nothing
    }
  }
  return 0;
}
