// FAT12 volume on a sector device. Every value taken from the disk is checked before use:
// a damaged image gives a read status or a refusal, never a wild access. Writes put the data
// clusters first, then the FAT copies, then the directory entry, so that an interruption
// never leaves an entry pointing at clusters not yet written.
#include "platform/disk/fat12_volume.h"

#include <variant>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/disk/fat_entries.h"
#include "platform/disk/little_endian.h"

namespace qz9 {

namespace {

using namespace fat;

// The clusters of a chain from start, in order; nothing when it is broken or loops.
std::optional<std::vector<unsigned>> Chain(const Bytes& fat, unsigned start, unsigned clusterCount) {
  ChainWalk walk = FollowChain(fat, start, clusterCount, clusterCount);
  if (walk.end != ChainWalk::End::Ok) return std::nullopt;
  return std::move(walk.clusters);
}

std::uint8_t UpperAscii(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

bool ValidNameByte(std::uint8_t c) {
  if (c < 0x21 || c == 0x7F) return false;
  static const std::string refused = "\"*+,./:;<=>?[\\]|";
  return refused.find(static_cast<char>(c)) == std::string::npos;
}

}  // namespace

std::optional<std::array<std::uint8_t, 11>> DirectoryName(const std::string& name) {
  std::string base = name, ext;
  auto point = name.find('.');
  if (point != std::string::npos) {
    base = name.substr(0, point);
    ext = name.substr(point + 1);
  }
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  std::array<std::uint8_t, 11> out;
  out.fill(' ');
  for (std::size_t i = 0; i < base.size(); ++i) {
    auto c = static_cast<std::uint8_t>(base[i]);
    if (!ValidNameByte(c)) return std::nullopt;
    out[i] = UpperAscii(c);
  }
  for (std::size_t i = 0; i < ext.size(); ++i) {
    auto c = static_cast<std::uint8_t>(ext[i]);
    if (!ValidNameByte(c)) return std::nullopt;
    out[8 + i] = UpperAscii(c);
  }
  // A first byte of E5 marks a deleted entry; DOS stores such a name with 05.
  if (out[0] == Deleted) out[0] = 0x05;
  return out;
}

DosStamp DosStampNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (const std::tm* t = std::localtime(&now)) local = *t;
  int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  DosStamp s;
  s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  s.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2));
  return s;
}

struct Fat12Volume::Loaded {
  Fat12Layout layout;
  Bytes fat;   // the first copy
  Bytes root;  // the whole root directory

  unsigned Clusters() const { return layout.ClusterCount(); }
  std::uint8_t* Entry(unsigned slot) { return root.data() + slot * EntrySize; }
  const std::uint8_t* Entry(unsigned slot) const { return root.data() + slot * EntrySize; }
  std::uint64_t ClusterSector(unsigned c) const {
    return static_cast<std::uint64_t>(layout.DataStart()) + static_cast<std::uint64_t>(c - 2) * layout.sectorsPerCluster;
  }
  // The slot of a file (not a label, subdirectory name or long-name fragment) of that name.
  std::optional<unsigned> Find(const std::array<std::uint8_t, 11>& name) const {
    for (unsigned slot = 0; slot < layout.rootEntries; ++slot) {
      const std::uint8_t* e = Entry(slot);
      if (e[0] == Unused) break;
      if (e[0] == Deleted || e[DirAttr] == AttrLongName || (e[DirAttr] & AttrVolume)) continue;
      bool same = true;
      for (unsigned i = 0; i < 11 && same; ++i) same = UpperAscii(e[i]) == name[i];
      if (same) return slot;
    }
    return std::nullopt;
  }
};

Fat12Volume::Fat12Volume(std::unique_ptr<SectorDevice> device, bool dos1Numbering)
    : device_(std::move(device)), dos1_(dos1Numbering) {}

Fat12Volume::Fat12Volume(HostFs& fs, std::string imagePath, bool dos1Numbering)
    : Fat12Volume(std::make_unique<ImageFileDevice>(fs, std::move(imagePath)), dos1Numbering) {}

std::optional<Bytes> Fat12Volume::ReadSectors(std::uint64_t first, std::size_t count) {
  Bytes bytes(count * ImageSectorSize);
  if (device_->Read(first, count, bytes.data()) != SectorOk) return std::nullopt;
  return bytes;
}

std::optional<Fat12Layout> Fat12Volume::Layout() {
  // The boot sector and the first FAT sector in one read where the image holds both.
  if (auto both = ReadSectors(0, 2))
    return LayoutOf(Bytes(both->begin(), both->begin() + ImageSectorSize), Bytes(both->begin() + ImageSectorSize, both->end()));
  auto boot = ReadSectors(0, 1);
  if (!boot) return std::nullopt;
  return LayoutOf(*boot, Bytes{});
}

std::optional<std::uint64_t> Fat12Volume::ImageSector(unsigned logical) {
  if (!dos1_ || logical < 8) return logical;
  // Without a known layout, the first DOS's own: 8 sectors a track, two sides. The kinds it
  // never knew are numbered linearly.
  unsigned spt = 8, heads = 2;
  if (auto boot = ReadSectors(0, 1)) {
    auto fat = ReadSectors(1, 1);
    DiskIdentity id = IdentifyDisk(*boot, fat ? *fat : Bytes{});
    if (id.kind != DiskKind::None && !FormatOf(id.kind).firstDos) return logical;
    if (id.kind != DiskKind::None) spt = id.layout.sectorsPerTrack, heads = id.layout.heads;
  }
  unsigned track = (logical % 320) / 8, side = logical / 320, sector = logical % 8;
  if (side >= heads) return std::nullopt;
  return (static_cast<std::uint64_t>(track) * heads + side) * spt + sector;
}

std::uint8_t Fat12Volume::ReadSector(unsigned logical, std::uint8_t* buffer) {
  auto index = ImageSector(logical);
  if (index) return device_->Read(*index, 1, buffer);
  // A sector the disk has no place for: not found, unless there is no diskette at all.
  std::uint8_t ready = device_->Read(0, 0, buffer);
  return ready != SectorOk ? ready : SectorNotFound;
}

bool Fat12Volume::ReadSectorRun(unsigned logical, std::size_t count, std::uint8_t* buffer) {
  return !dos1_ && device_->Read(logical, count, buffer) == SectorOk;
}

std::optional<Fat12Volume::Loaded> Fat12Volume::Load() {
  auto layout = Layout();
  if (!layout) return std::nullopt;
  Loaded v;
  v.layout = *layout;
  auto fat = ReadSectors(layout->reservedSectors, layout->sectorsPerFat);
  auto root = ReadSectors(layout->RootStart(), layout->RootSectors());
  if (!fat || !root) return std::nullopt;
  v.fat = std::move(*fat);
  v.root = std::move(*root);
  return v;
}

// From the boot sector and the FAT alone: a disk whose directory cannot be read still has
// its free space.
FreeSpace Fat12Volume::QueryFreeSpace() {
  auto layout = Layout();
  if (!layout) return {};
  auto fat = ReadSectors(layout->reservedSectors, layout->sectorsPerFat);
  if (!fat) return {};
  FreeSpace f;
  f.sectorsPerCluster = static_cast<int>(layout->sectorsPerCluster);
  f.bytesPerSector = static_cast<int>(ImageSectorSize);
  f.totalClusters = static_cast<int>(layout->ClusterCount());
  for (unsigned c = 2; c < layout->ClusterCount() + 2; ++c)
    if (FatEntry(*fat, c) == 0) ++f.availableClusters;
  return f;
}

bool Fat12Volume::SoundForWriting(const Loaded& v) {
  const Fat12Layout& l = v.layout;
  if (l.fatCount < 1 || l.fatCount > 2 || !ConsistentLayout(l)) return false;
  // The four 5.25-inch kinds are read at their standard places, whatever the parameter block
  // says: written anywhere else, the directory read would not find what was written.
  if (auto standard = StandardLayout(l.mediaByte); standard && !l.SamePlaces(*standard)) return false;
  // Every part inside the image: writes never grow the file.
  return ReadSectors(v.ClusterSector(v.Clusters() + 2) - 1, 1).has_value();
}

std::optional<std::vector<bool>> Fat12Volume::ClaimedClusters(const Loaded& v) {
  const unsigned clusters = v.Clusters();
  const std::uint64_t clusterBytes = v.layout.ClusterBytes();
  std::vector<bool> claimed(clusters + 2, false);
  // Follows one chain, claiming its clusters; its length, or nothing when it leaves the data
  // area, meets a free, bad or reserved entry, or a cluster claimed already.
  auto claim = [&](unsigned start) -> std::optional<std::vector<unsigned>> {
    std::vector<unsigned> chain;
    for (unsigned c = start;;) {
      if (c < 2 || c > clusters + 1 || claimed[c]) return std::nullopt;
      claimed[c] = true;
      chain.push_back(c);
      unsigned next = FatEntry(v.fat, c);
      if (next >= 0xFF8) return chain;
      if (next < 2 || next >= 0xFF0) return std::nullopt;
      c = next;
    }
  };
  // Every entry of a directory (the root, then each subdirectory's clusters in turn).
  std::function<bool(const Bytes&, int)> walk = [&](const Bytes& entries, int depth) -> bool {
    for (std::size_t at = 0; at + EntrySize <= entries.size(); at += EntrySize) {
      const std::uint8_t* e = entries.data() + at;
      EntryUse use = UseOf(e);
      if (use == EntryUse::End) return true;
      if (use == EntryUse::None) continue;
      unsigned start = DecodeDirEntry(e).cluster;
      std::uint32_t size = DecodeDirEntry(e).size;
      if (use == EntryUse::File) {
        // A chain longer than its file is what a write killed before the entry grew leaves:
        // its clusters are the file's alone. One too short loses data.
        if (start == 0) {
          if (size != 0) return false;
          continue;
        }
        auto chain = claim(start);
        if (!chain || chain->size() < (size + clusterBytes - 1) / clusterBytes) return false;
        continue;
      }
      auto chain = claim(start);
      if (!chain || depth > 32) return false;
      Bytes sub;
      for (unsigned c : *chain) {
        auto part = ReadSectors(v.ClusterSector(c), v.layout.sectorsPerCluster);
        if (!part) return false;
        sub.insert(sub.end(), part->begin(), part->end());
      }
      if (!walk(sub, depth + 1)) return false;
    }
    return true;
  };
  if (!walk(v.root, 0)) return std::nullopt;
  return claimed;
}

bool Fat12Volume::ReclaimLostClusters() {
  if (device_->Access() != DeviceAccess::Writable) return false;
  auto lock = device_->Lock();
  if (!lock) return false;
  auto loaded = Load();
  if (!loaded || !SoundForWriting(*loaded)) return false;
  auto claimed = ClaimedClusters(*loaded);
  if (!claimed) return false;
  if (!FreeLostClusters(*loaded, *claimed)) return true;
  return WriteFats(*loaded);
}

bool Fat12Volume::HasLostClusters() {
  auto loaded = Load();
  if (!loaded || !SoundForWriting(*loaded)) return false;
  auto claimed = ClaimedClusters(*loaded);
  if (!claimed) return false;
  for (unsigned c = 2; c < loaded->Clusters() + 2; ++c) {
    unsigned entry = FatEntry(loaded->fat, c);
    if (entry != 0 && entry != 0xFF7 && !(*claimed)[c]) return true;
  }
  return false;
}

bool Fat12Volume::Writable() {
  auto loaded = Load();
  return loaded && SoundForWriting(*loaded) && ClaimedClusters(*loaded).has_value();
}

bool Fat12Volume::FreeLostClusters(Loaded& v, const std::vector<bool>& claimed) {
  bool freed = false;
  for (unsigned c = 2; c < v.Clusters() + 2; ++c) {
    unsigned entry = FatEntry(v.fat, c);
    if (entry != 0 && entry != 0xFF7 && !claimed[c]) {
      SetFatEntry(v.fat, c, 0);
      freed = true;
    }
  }
  return freed;
}

std::optional<Bytes> Fat12Volume::ReadFile(const std::string& name) {
  auto dosName = DirectoryName(name);
  if (!dosName) return std::nullopt;
  auto v = Load();
  if (!v) return std::nullopt;
  auto slot = v->Find(*dosName);
  if (!slot) return std::nullopt;
  const std::uint8_t* e = v->Entry(*slot);
  if (e[DirAttr] & AttrDirectory) return std::nullopt;
  std::uint32_t size = DecodeDirEntry(e).size;
  Bytes data;
  if (size == 0) return data;
  auto chain = Chain(v->fat, DecodeDirEntry(e).cluster, v->Clusters());
  std::uint64_t clusterBytes = v->layout.ClusterBytes();
  // A chain too short for the size is a damaged file, not a shorter one.
  if (!chain || chain->size() * clusterBytes < size) return std::nullopt;
  data.reserve(size);
  for (unsigned c : *chain) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(clusterBytes, size - data.size()));
    auto part = ReadSectors(v->ClusterSector(c), (want + ImageSectorSize - 1) / ImageSectorSize);
    if (!part) return std::nullopt;
    data.insert(data.end(), part->begin(), part->begin() + static_cast<long>(want));
    if (data.size() == size) break;
  }
  return data;
}

bool Fat12Volume::Exists(const std::string& name) {
  auto dosName = DirectoryName(name);
  if (!dosName) return false;
  auto v = Load();
  if (!v) return false;
  auto slot = v->Find(*dosName);
  return slot && !(v->Entry(*slot)[DirAttr] & AttrDirectory);
}

bool Fat12Volume::WriteFats(const Loaded& v) {
  for (unsigned k = 0; k < v.layout.fatCount; ++k)
    if (!device_->Write(v.layout.reservedSectors + std::uint64_t{k} * v.layout.sectorsPerFat, v.fat)) return false;
  return true;
}

bool Fat12Volume::WriteRootSector(const Loaded& v, unsigned sector) {
  auto first = v.root.begin() + static_cast<long>(sector * ImageSectorSize);
  return device_->Write(static_cast<std::uint64_t>(v.layout.RootStart()) + sector, Bytes(first, first + ImageSectorSize));
}

// A change's opening, the same for every write: a DOS name, a medium that takes writes, the
// whole read-modify-write under the image's lock (nothing another program writes in between is
// lost), a sound layout, and every chain checked before one is freed or allocated; clusters no
// entry claims (left by a write that was killed) are given back with this change.
struct Fat12Volume::Change {
  std::unique_ptr<FileLock> lock;
  Loaded v;
  std::array<std::uint8_t, 11> name;
};

std::variant<Fat12Volume::Change, WriteResult> Fat12Volume::BeginChange(const std::string& name) {
  auto dosName = DirectoryName(name);
  if (!dosName) return WriteResult::NotFound;
  switch (device_->Access()) {
    case DeviceAccess::NoDiskette: return WriteResult::NoDiskette;
    case DeviceAccess::WriteProtected: return WriteResult::ReadOnly;
    case DeviceAccess::Writable: break;
  }
  auto lock = device_->Lock();
  if (!lock) return WriteResult::InUse;
  auto loaded = Load();
  if (!loaded) return WriteResult::Failed;
  if (!SoundForWriting(*loaded)) return WriteResult::UnsoundLayout;
  auto claimed = ClaimedClusters(*loaded);
  if (!claimed) return WriteResult::InconsistentFat;
  FreeLostClusters(*loaded, *claimed);
  return Change{std::move(lock), std::move(*loaded), *dosName};
}

WriteResult Fat12Volume::WriteFile(const std::string& name, const Bytes& bytes) {
  auto begun = BeginChange(name);
  if (auto* refused = std::get_if<WriteResult>(&begun)) return *refused;
  Change& change = std::get<Change>(begun);
  Loaded& v = change.v;
  const std::array<std::uint8_t, 11>& dosName = change.name;
  const unsigned clusters = v.Clusters();

  auto existing = v.Find(dosName);
  std::vector<unsigned> oldChain;
  if (existing) {
    const std::uint8_t* e = v.Entry(*existing);
    if (e[DirAttr] & AttrDirectory) return WriteResult::Failed;
    if (e[DirAttr] & AttrReadOnly) return WriteResult::ReadOnly;
    if (DecodeDirEntry(e).cluster != 0)
      if (auto chain = Chain(v.fat, DecodeDirEntry(e).cluster, clusters)) oldChain = *chain;
  }
  std::vector<unsigned> freeClusters;
  for (unsigned c = 2; c < clusters + 2; ++c)
    if (FatEntry(v.fat, c) == 0) freeClusters.push_back(c);

  if (bytes.size() > 0xFFFFFFFFu) return WriteResult::DiskFull;
  std::uint64_t clusterBytes = v.layout.ClusterBytes();
  std::size_t need = static_cast<std::size_t>((bytes.size() + clusterBytes - 1) / clusterBytes);
  if (need > freeClusters.size() + oldChain.size()) return WriteResult::DiskFull;

  std::optional<unsigned> slot = existing;
  bool atEnd = false;
  if (!slot) {
    for (unsigned s = 0; s < v.layout.rootEntries; ++s) {
      std::uint8_t first = v.Entry(s)[0];
      if (first == Deleted || first == Unused) {
        slot = s;
        atEnd = first == Unused;
        break;
      }
    }
    if (!slot) return WriteResult::DirectoryFull;
  }
  const unsigned entrySector = *slot * EntrySize / ImageSectorSize;

  // When the new file fits only in the old one's place, the old entry goes first,
  // so that no entry ever names clusters being overwritten.
  bool reuseOld = need > freeClusters.size();
  std::vector<unsigned> allocation = freeClusters;
  if (reuseOld) {
    v.Entry(*slot)[0] = Deleted;
    if (!WriteRootSector(v, entrySector)) return WriteResult::Failed;
    for (unsigned c : oldChain) SetFatEntry(v.fat, c, 0);
    allocation.insert(allocation.end(), oldChain.begin(), oldChain.end());
    std::sort(allocation.begin(), allocation.end());
    oldChain.clear();
  }
  allocation.resize(need);

  // Data, in runs of neighbouring clusters, the last cluster padded with zeros.
  for (std::size_t i = 0; i < need;) {
    std::size_t j = i + 1;
    while (j < need && allocation[j] == allocation[j - 1] + 1) ++j;
    std::size_t from = i * clusterBytes, to = std::min<std::size_t>(j * clusterBytes, bytes.size());
    Bytes run(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
    run.resize((j - i) * clusterBytes, 0);
    if (!device_->Write(v.ClusterSector(allocation[i]), run)) return WriteResult::Failed;
    i = j;
  }
  for (std::size_t i = 0; i < need; ++i) SetFatEntry(v.fat, allocation[i], i + 1 < need ? allocation[i + 1] : EndOfChain);
  if (!WriteFats(v)) return WriteResult::Failed;

  std::uint8_t* e = v.Entry(*slot);
  std::fill(e, e + EntrySize, 0);
  std::copy(dosName.begin(), dosName.end(), e);
  e[DirAttr] = AttrArchive;
  DosStamp stamp = stamp_ ? *stamp_ : DosStampNow();
  Put16(e + DirTime, stamp.time);
  Put16(e + DirDate, stamp.date);
  Put16(e + DirCluster, need ? allocation[0] : 0);
  Put32(e + DirSize, static_cast<std::uint32_t>(bytes.size()));
  // Filling the end-of-directory slot: the slot after it must mark the end now,
  // so that leftovers behind the old end stay unseen.
  if (atEnd && *slot + 1 < v.layout.rootEntries && v.Entry(*slot + 1)[0] != Unused) {
    v.Entry(*slot + 1)[0] = Unused;
    unsigned nextSector = (*slot + 1) * EntrySize / ImageSectorSize;
    if (nextSector != entrySector && !WriteRootSector(v, nextSector)) return WriteResult::Failed;
  }
  if (!WriteRootSector(v, entrySector)) return WriteResult::Failed;

  // The old clusters of a replaced file are given back only now; the new file is in place
  // whether or not that succeeds.
  if (!oldChain.empty()) {
    for (unsigned c : oldChain) SetFatEntry(v.fat, c, 0);
    if (!WriteFats(v)) return WriteResult::SavedSpaceNotFreed;
  }
  return WriteResult::Ok;
}

// Runs body on an existing file that is neither a subdirectory nor read-only, within a change.
bool Fat12Volume::ChangeFile(const std::string& name,
                             const std::function<bool(Loaded& v, unsigned slot, std::uint8_t* entry)>& body) {
  auto begun = BeginChange(name);
  Change* change = std::get_if<Change>(&begun);
  if (!change) return false;
  auto slot = change->v.Find(change->name);
  if (!slot) return false;
  std::uint8_t* e = change->v.Entry(*slot);
  if (e[DirAttr] & (AttrDirectory | AttrReadOnly)) return false;
  return body(change->v, *slot, e);
}

bool Fat12Volume::DeleteFile(const std::string& name) {
  return ChangeFile(name, [&](Loaded& v, unsigned slot, std::uint8_t* e) {
    auto chain = DecodeDirEntry(e).cluster ? Chain(v.fat, DecodeDirEntry(e).cluster, v.Clusters()) : std::nullopt;
    e[0] = Deleted;
    if (!WriteRootSector(v, slot * EntrySize / ImageSectorSize)) return false;
    if (chain) {
      for (unsigned c : *chain) SetFatEntry(v.fat, c, 0);
      if (!WriteFats(v)) return false;
    }
    return true;
  });
}

WriteResult Fat12Volume::WriteAt(const std::string& name, std::uint64_t offset, const Bytes& bytes) {
  auto begun = BeginChange(name);
  if (auto* refused = std::get_if<WriteResult>(&begun)) return *refused;
  Change& change = std::get<Change>(begun);
  Loaded& v = change.v;
  const unsigned clusters = v.Clusters();
  auto slot = v.Find(change.name);
  if (!slot) return WriteResult::NotFound;
  std::uint8_t* e = v.Entry(*slot);
  if (e[DirAttr] & AttrDirectory) return WriteResult::Failed;
  if (e[DirAttr] & AttrReadOnly) return WriteResult::ReadOnly;
  const std::uint64_t size = DecodeDirEntry(e).size;
  const std::uint64_t end = offset + bytes.size();
  if (offset > size) return WriteResult::Failed;
  if (end > 0xFFFFFFFFu) return WriteResult::DiskFull;
  std::vector<unsigned> chain;
  if (DecodeDirEntry(e).cluster != 0) {
    auto c = Chain(v.fat, DecodeDirEntry(e).cluster, clusters);
    if (!c) return WriteResult::Failed;
    chain = *c;
  }
  const std::uint64_t clusterBytes = v.layout.ClusterBytes();
  if (chain.size() * clusterBytes < size) return WriteResult::Failed;
  const std::size_t need = static_cast<std::size_t>((end + clusterBytes - 1) / clusterBytes);
  const std::size_t old = chain.size();
  if (need > old) {
    std::vector<unsigned> freeClusters;
    for (unsigned c = 2; c < clusters + 2 && freeClusters.size() < need - old; ++c)
      if (FatEntry(v.fat, c) == 0) freeClusters.push_back(c);
    if (freeClusters.size() < need - old) return WriteResult::DiskFull;
    chain.insert(chain.end(), freeClusters.begin(), freeClusters.end());
  }
  // The part of bytes that falls into the k-th cluster of the file, written over the
  // cluster's sectors as they are (a new cluster starts as zeros).
  auto writeCluster = [&](std::size_t k, bool fresh) {
    std::uint64_t from = std::max<std::uint64_t>(offset, k * clusterBytes);
    std::uint64_t to = std::min<std::uint64_t>(end, (k + 1) * clusterBytes);
    if (from >= to) return true;
    const std::uint64_t firstSector = (from - k * clusterBytes) / ImageSectorSize;
    const std::uint64_t lastSector = (to - 1 - k * clusterBytes) / ImageSectorSize;
    const std::size_t count = static_cast<std::size_t>(lastSector - firstSector + 1);
    const std::uint64_t at = v.ClusterSector(chain[k]) + firstSector;
    Bytes sectors(count * ImageSectorSize, 0);
    if (!fresh) {
      auto now = ReadSectors(at, count);
      if (!now) return false;
      sectors = std::move(*now);
    }
    const std::uint64_t base = k * clusterBytes + firstSector * ImageSectorSize;
    std::copy(bytes.begin() + static_cast<long>(from - offset), bytes.begin() + static_cast<long>(to - offset),
              sectors.begin() + static_cast<long>(from - base));
    return device_->Write(at, sectors);
  };
  // New clusters are filled while still free, then linked; a kill before the entry grows
  // leaves at most a longer chain, which a cut gives back.
  for (std::size_t k = old; k < need; ++k)
    if (!writeCluster(k, true)) return WriteResult::Failed;
  if (need > old) {
    for (std::size_t k = old; k < need; ++k) SetFatEntry(v.fat, chain[k], k + 1 < need ? chain[k + 1] : EndOfChain);
    if (old > 0) SetFatEntry(v.fat, chain[old - 1], chain[old]);
    if (!WriteFats(v)) return WriteResult::Failed;
  }
  for (std::size_t k = static_cast<std::size_t>(offset / clusterBytes); k < std::min(old, need); ++k)
    if (!writeCluster(k, false)) return WriteResult::Failed;
  DosStamp stamp = stamp_ ? *stamp_ : DosStampNow();
  Put16(e + DirTime, stamp.time);
  Put16(e + DirDate, stamp.date);
  if (old == 0 && need > 0) Put16(e + DirCluster, chain[0]);
  if (end > size) Put32(e + DirSize, static_cast<std::uint32_t>(end));
  if (!WriteRootSector(v, *slot * EntrySize / ImageSectorSize)) return WriteResult::Failed;
  return WriteResult::Ok;
}

bool Fat12Volume::Truncate(const std::string& name, std::uint64_t size) {
  return ChangeFile(name, [&](Loaded& v, unsigned slot, std::uint8_t* e) {
    if (size > DecodeDirEntry(e).size) return false;
    std::vector<unsigned> chain;
    if (DecodeDirEntry(e).cluster != 0) {
      auto c = Chain(v.fat, DecodeDirEntry(e).cluster, v.Clusters());
      if (!c) return false;
      chain = *c;
    }
    const std::uint64_t clusterBytes = v.layout.ClusterBytes();
    const std::size_t keep = static_cast<std::size_t>((size + clusterBytes - 1) / clusterBytes);
    // The entry shrinks first: a kill then leaves a chain longer than the file, never shorter.
    Put32(e + DirSize, static_cast<std::uint32_t>(size));
    if (keep == 0) Put16(e + DirCluster, 0);
    if (!WriteRootSector(v, slot * EntrySize / ImageSectorSize)) return false;
    if (chain.size() <= keep) return true;
    for (std::size_t k = keep; k < chain.size(); ++k) SetFatEntry(v.fat, chain[k], 0);
    if (keep > 0) SetFatEntry(v.fat, chain[keep - 1], EndOfChain);
    return WriteFats(v);
  });
}

}  // namespace qz9
