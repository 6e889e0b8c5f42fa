// What a disk is taken for from its boot sector and first FAT sector, and the geometry a
// container's sectors are numbered by. Every answer must be one the readers can use.
//
// Input: the boot sector (512 bytes), the FAT sector (512 bytes), then the container's own
// cylinders, heads and sectors a track (one byte each); shorter inputs leave sectors short.
#include <cstdint>

#include "fuzz/fuzz_program.h"
#include "platform/disk/disk_format.h"

using namespace qz9;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  Bytes boot(data, data + std::min<std::size_t>(size, 512));
  Bytes fat(data + std::min<std::size_t>(size, 512), data + std::min<std::size_t>(size, 1024));
  Geometry container{size > 1024 ? data[1024] : 80u, size > 1025 ? data[1025] : 2u, size > 1026 ? data[1026] : 9u};

  DiskIdentity id = IdentifyDisk(boot, fat);
  const DiskFormat& format = FormatOf(id.kind);
  FUZZ_CHECK(format.kind == id.kind);
  if (id.kind != DiskKind::None) {
    const Fat12Layout& l = id.layout;
    FUZZ_CHECK(ConsistentLayout(l));
    FUZZ_CHECK(l.ClusterCount() < Fat16Clusters);
    FUZZ_CHECK(id.capacity > 0);
    // The four 5.25-inch kinds by their media byte alone; the others by a parameter block's geometry.
    FUZZ_CHECK(format.firstDos == (!fat.empty() && fat[0] >= 0xFC));
    if (!format.firstDos && id.kind != DiskKind::OtherFat12) {
      FUZZ_CHECK(l.sectorsPerTrack == format.sectorsPerTrack && l.heads == format.heads);
      FUZZ_CHECK(l.totalSectors == format.cylinders * format.heads * format.sectorsPerTrack);
      FUZZ_CHECK(id.capacity == format.capacity);
    }
    if (format.firstDos) FUZZ_CHECK(l.sectorsPerTrack >= 8 && l.sectorsPerTrack <= 9 && l.heads >= 1 && l.heads <= 2);
  } else {
    FUZZ_CHECK(id.capacity == 0);
  }
  // LayoutOf and IdentifyDisk agree on whether there is a layout: a parameter block whose FAT
  // count is damaged names no kind, and its layout is the one a write refuses as damaged.
  FUZZ_CHECK(id.kind == DiskKind::None || id.damage.empty());
  FUZZ_CHECK(LayoutOf(boot, fat).has_value() == (id.kind != DiskKind::None || !id.damage.empty()));
  if (!id.damage.empty()) FUZZ_CHECK(LayoutOf(boot, fat)->fatCount > 2);

  Geometry g = DecideGeometry(boot, fat, container);
  if (!(g == container)) {
    FUZZ_CHECK(id.kind != DiskKind::None);
    FUZZ_CHECK(g.heads >= 1 && g.heads <= 2 && g.sectorsPerTrack >= 1 && g.sectorsPerTrack <= 63);
    // Every sector of the layout has a place in the geometry.
    FUZZ_CHECK(static_cast<std::uint64_t>(g.cylinders) * g.heads * g.sectorsPerTrack >= id.layout.totalSectors);
  }
  return 0;
}
