// Arbitrary bytes as the diskette in drive A: the directory read with its sorts, the free
// space, and a file written, read back and deleted. A written file must read back whole.
//
// Input: one control byte, then the image. Control bit 0: the first DOS's numbering;
// bits 1-2: zeros appended up to a 160, 320 or 360 KB image (so that short seeds reach
// the data area); bits 3-7: the written file's length in steps of 700 bytes.
#include <cstdint>
#include <cstdlib>

#include "read/disk_change.h"
#include "app/reader_screen.h"
#include "platform/disk/fat12_volume.h"
#include "testing/test_program.h"

using namespace qz9;

namespace {

void ReadAsOptionOneDoes(test::TestProgram& t) {
  Program& p = t.p;
  ScriptedKeyboard& keys = t.keys();
  keys.Type("A");
  // An answer for every pause a read can make: one for each of the first DOS's directory
  // sectors, and for the later kinds' root (bounded to a diskette's, a stretch of failed
  // sectors told once and given up after a few) no more.
  for (int i = 0; i < 12; ++i) keys.Type("\r");
  try {
    ReadDiskDirectory(p);
    if (p.reader.EntryList.count > EntryListRows) std::abort();
    SortEntriesShown(p, p.reader.EntryList);
    SortEntriesByCategory(p.reader.EntryList);
  } catch (const KeysExhausted&) {
    std::abort();  // the read waits for more keys than it has pauses
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 400000) return 0;
  const std::uint8_t control = data[0];
  const int dos = (control & 1) ? 1 : 2;
  Bytes image(data + 1, data + size);
  static const std::size_t padded[] = {0, 163840, 327680, 368640};
  if (image.size() < padded[(control >> 1) & 3]) image.resize(padded[(control >> 1) & 3], 0);

  test::TestProgram t(true, dos);
  t.fs().Put("/a.img", image);
  t.mm.drives.AddImage('A', "/a.img");
  ReadAsOptionOneDoes(t);

  Fat12Volume volume(t.fs(), "/a.img", dos == 1);
  volume.SetStamp(DosStamp{0x0668, 0});
  FreeSpace free = volume.QueryFreeSpace();
  if (free.availableClusters > free.totalClusters) std::abort();
  volume.ReadFile("DIR-LIST");
  Bytes file(static_cast<std::size_t>(control >> 3) * 700);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + control);
  if (volume.WriteFile("DIR-LIST", file) == WriteResult::Ok) {
    auto back = volume.ReadFile("dir-list");
    if (!back || *back != file) std::abort();
    volume.DeleteFile("DIR-LIST");
  }
  return 0;
}
