// The whole tree of a FAT12 volume: every directory walked from the root, each file's bytes
// read through its chain and hashed as they come, the chains checked against each other
// (a cluster claimed twice is a cross-link, a folder met twice a loop), and the archives
// among the files opened for their members.
#include "platform/disk/deep_reader.h"

#include <chrono>
#include <filesystem>
#include <map>

#include "platform/cp437.h"
#include "platform/description_files.h"
#include "platform/disk/disk_archives.h"
#include "platform/disk/fat12_volume.h"
#include "platform/disk/fat_entries.h"
#include "platform/disk/image_formats.h"
#include "platform/disk/little_endian.h"
#include "platform/hash.h"
#include "platform/text/wildcard.h"

namespace qz9 {

using namespace fat;

namespace {

constexpr int MaxDepth = 64;

// DESCRIPT.ION files larger than this are not descriptions.
constexpr std::uint32_t MaxDescriptIonBytes = 1u << 20;

std::string Utf8OfPc(const std::string& pcText) {
  std::string out;
  AppendCp437(out, pcText);
  return out;
}

// One entry of a directory that is a row: a file or a folder.
struct Entry {
  std::string name;      // 8.3, as PC bytes
  std::string longName;  // UTF-8
  std::uint8_t attributes = 0;
  unsigned date = 0, time = 0;
  unsigned cluster = 0;
  std::uint32_t size = 0;
  bool directory = false;
};

// The entries of a directory's bytes up to its end mark; the label of the first entry with
// the label bit that is not a long-name fragment, when label is given and still empty.
std::vector<Entry> EntriesOf(const Bytes& bytes, std::optional<std::string>* label) {
  std::vector<Entry> out;
  LongNameCollector longName;
  for (std::size_t at = 0; at + EntrySize <= bytes.size(); at += EntrySize) {
    const std::uint8_t* e = bytes.data() + at;
    if (e[0] == Unused) break;
    if (e[0] == Deleted) {
      longName.Reset();
      continue;
    }
    if (e[DirAttr] == AttrLongName) {
      longName.Fragment(e);
      continue;
    }
    if (e[DirAttr] & AttrVolume) {
      longName.Reset();
      if (label && !*label) {
        std::string text(reinterpret_cast<const char*>(e), 11);
        text.erase(text.find_last_not_of(' ') + 1);
        *label = Utf8OfPc(text);
      }
      continue;
    }
    std::string lfn = longName.Finish(e);
    if (UseOf(e) == EntryUse::None) continue;  // "." and ".."
    Entry entry;
    entry.name = ShortName(e);
    // A name of blanks alone still names a row.
    if (entry.name.empty()) entry.name = "(no name)";
    entry.longName = std::move(lfn);
    const DirEntryFields f = DecodeDirEntry(e);
    entry.attributes = f.attributes;
    entry.date = f.date;
    entry.time = f.time;
    entry.cluster = f.cluster;
    entry.size = f.size;
    entry.directory = (f.attributes & AttrDirectory) != 0;
    out.push_back(std::move(entry));
  }
  return out;
}

class DeepWalk {
 public:
  DeepWalk(Fat12Volume& volume, const DeepLimits& limits, const std::string* wanted)
      : volume_(volume), limits_(limits), wanted_(wanted) {}

  DeepListing listing;
  // What ReadDeepFile asked for.
  std::optional<Bytes> found;
  std::string foundProblem;
  bool foundRow = false;

  void Run() {
    auto layout = volume_.Layout();
    if (!layout || layout->sectorsPerCluster == 0 || layout->DataStart() >= layout->totalSectors) return;
    layout_ = *layout;
    clusters_ = layout_.ClusterCount();
    clusterBytes_ = layout_.ClusterBytes();
    // The first FAT copy, or the next one where it cannot be read.
    for (unsigned k = 0; k < std::max(1u, layout_.fatCount) && fat_.empty(); ++k)
      if (auto table = volume_.ReadSectors(layout_.reservedSectors + std::uint64_t{k} * layout_.sectorsPerFat,
                                           layout_.sectorsPerFat))
        fat_ = std::move(*table);
    owner_.assign(clusters_ + 2, Unowned);
    // The root sector by sector: a bad one loses its own entries alone.
    Bytes root;
    bool anyRead = false;
    std::string rootProblem;
    for (unsigned s = 0; s < layout_.RootSectors(); ++s) {
      auto sector = volume_.ReadSectors(layout_.RootStart() + s, 1);
      if (!sector) {
        AddProblem(rootProblem, "a bad sector in the root directory (sector " + std::to_string(layout_.RootStart() + s) + ")");
        root.insert(root.end(), ImageSectorSize, 0xE5);  // its entries unseen, the ones after it still read
        continue;
      }
      anyRead = true;
      root.insert(root.end(), sector->begin(), sector->end());
    }
    if (!anyRead) return;
    std::optional<std::string> label;
    std::vector<Entry> entries = EntriesOf(root, &label);
    if (label) listing.label = *label;
    rootProblem_ = rootProblem;
    WalkEntries(entries, "", 0);
  }

 private:
  static constexpr int Unowned = -1;
  static constexpr const char* NoFat = "no copy of the FAT can be read";
  static constexpr std::size_t NoRow = static_cast<std::size_t>(-1);

  // Whether a path leads to what is wanted (everything, unless one file is).
  bool Within(const std::string& path) const {
    if (!wanted_) return true;
    if (foundRow) return false;
    return *wanted_ == path || (wanted_->size() > path.size() && wanted_->compare(0, path.size(), path) == 0 &&
                                (*wanted_)[path.size()] == '\\');
  }

  // Whether what is wanted may lie inside the file at path (an archive).
  bool Below(const std::string& path) const {
    if (!wanted_) return true;
    return wanted_->size() > path.size() && wanted_->compare(0, path.size(), path) == 0 && (*wanted_)[path.size()] == '\\';
  }

  std::size_t AddRow(DeepRow row) {
    if (stopped_) return NoRow;
    if (listing.rows.size() >= limits_.maxRowsPerDisk) {
      stopped_ = true;
      listing.truncated = true;
      if (!listing.rows.empty())
        AddProblem(listing.rows.back().problem,
                   "rows past the limit of " + std::to_string(limits_.maxRowsPerDisk) + " a disk left out");
      return NoRow;
    }
    listing.rows.push_back(std::move(row));
    return listing.rows.size() - 1;
  }

  std::uint64_t ClusterSector(unsigned c) const {
    return static_cast<std::uint64_t>(layout_.DataStart()) + static_cast<std::uint64_t>(c - 2) * layout_.sectorsPerCluster;
  }

  // Reads a cluster; on failure, the sector that failed in problem.
  std::optional<Bytes> ReadCluster(unsigned c, std::string& problem) {
    if (auto bytes = volume_.ReadSectors(ClusterSector(c), layout_.sectorsPerCluster)) return bytes;
    for (unsigned s = 0; s < layout_.sectorsPerCluster; ++s)
      if (!volume_.ReadSectors(ClusterSector(c) + s, 1)) {
        problem = "a bad sector (sector " + std::to_string(ClusterSector(c) + s) + ")";
        return std::nullopt;
      }
    problem = "a bad sector (cluster " + std::to_string(c) + ")";
    return std::nullopt;
  }

  // Claims a cluster for a row; the problem of a cluster another row holds already.
  void Claim(unsigned c, std::size_t row) {
    int& holder = owner_[c];
    if (holder == Unowned) {
      holder = static_cast<int>(row);
      return;
    }
    auto other = static_cast<std::size_t>(holder);
    if (other == row) return;
    DeepRow& mine = listing.rows[row];
    DeepRow& theirs = listing.rows[other];
    AddProblem(mine.problem, "cross-linked with " + theirs.path);
    AddProblem(theirs.problem, "cross-linked with " + mine.path);
  }

  void WalkEntries(const std::vector<Entry>& entries, const std::string& folder, int depth) {
    // The folder's DESCRIPT.ION, by name in capitals.
    std::vector<DescriptionLine> descriptions;
    if (!wanted_)
      for (const Entry& e : entries)
        if (!e.directory && UpperAscii(e.name) == "DESCRIPT.ION" && e.size <= MaxDescriptIonBytes) {
          std::string ignored;
          Bytes bytes;
          if (ReadChainInto(e, NoRow, &bytes, nullptr, ignored)) descriptions = ParseDescriptIon(std::string(bytes.begin(), bytes.end()));
          break;
        }
    auto descriptionOf = [&](const Entry& e) -> std::string {
      for (const DescriptionLine& d : descriptions)
        if (UpperAscii(d.name) == UpperAscii(e.name) || (!e.longName.empty() && UpperAscii(Utf8OfPc(d.name)) == UpperAscii(e.longName)))
          return Utf8OfPc(d.text);
      return {};
    };
    for (const Entry& e : entries) {
      if (stopped_) return;
      const std::string path = folder.empty() ? Utf8OfPc(e.name) : folder + "\\" + Utf8OfPc(e.name);
      if (!Within(path)) continue;
      DeepRow row;
      row.path = path;
      row.longName = e.longName;
      row.directory = e.directory;
      row.size = e.directory ? 0 : e.size;
      row.time = StampText(e.date, e.time);
      row.attributes = e.attributes;
      row.description = descriptionOf(e);
      if (folder.empty()) AddProblem(row.problem, rootProblem_);
      const std::size_t index = AddRow(std::move(row));
      if (index == NoRow) return;
      if (e.directory)
        WalkFolder(e, index, depth);
      else
        ReadFileRow(e, index);
    }
  }

  void WalkFolder(const Entry& e, std::size_t index, int depth) {
    const std::string path = listing.rows[index].path;
    if (e.cluster == 0) {
      AddProblem(listing.rows[index].problem, "its folder has no cluster");
      return;
    }
    if (depth + 1 >= MaxDepth) {
      AddProblem(listing.rows[index].problem, "folders nested deeper than " + std::to_string(MaxDepth) + "; not followed");
      return;
    }
    if (fat_.empty()) {
      AddProblem(listing.rows[index].problem, NoFat);
      return;
    }
    ChainWalk chain = FollowChain(fat_, e.cluster, clusters_, clusters_);
    Bytes bytes;
    std::string problem;
    for (unsigned c : chain.clusters) {
      if (const auto seen = folderOf_.find(c); seen != folderOf_.end()) {
        // A cluster of a folder already walked: the tree loops; what lies below is listed already.
        AddProblem(listing.rows[index].problem, "its folder loops back to " + seen->second + "; not followed");
        return;
      }
      if (owner_[c] != Unowned) {
        // A file's cluster: its bytes are no directory.
        Claim(c, index);
        AddProblem(listing.rows[index].problem, "not followed");
        return;
      }
    }
    for (unsigned c : chain.clusters) {
      folderOf_[c] = path;
      Claim(c, index);
      std::string bad;
      if (auto cluster = ReadCluster(c, bad)) {
        bytes.insert(bytes.end(), cluster->begin(), cluster->end());
      } else {
        AddProblem(problem, bad + " in its folder");
        bytes.insert(bytes.end(), clusterBytes_, 0xE5);
      }
    }
    if (chain.end != ChainWalk::End::Ok) AddProblem(problem, ChainProblem(chain));
    AddProblem(listing.rows[index].problem, problem);
    WalkEntries(EntriesOf(bytes, nullptr), path, depth + 1);
  }

  // Follows a file's chain, its clusters claimed for row (none for NoRow), its bytes into
  // bytes and hash as they come. False, with problem, when they cannot be had whole.
  bool ReadChainInto(const Entry& e, std::size_t row, Bytes* bytes, StreamHash* hash, std::string& problem) {
    const std::uint64_t size = e.size;
    if (size == 0) return true;
    if (e.cluster == 0) {
      problem = "its size is " + std::to_string(size) + " bytes but it has no clusters";
      return false;
    }
    if (fat_.empty()) {
      problem = NoFat;
      return false;
    }
    const std::uint64_t need = (size + clusterBytes_ - 1) / clusterBytes_;
    ChainWalk chain = FollowChain(fat_, e.cluster, clusters_, clusters_);
    if (row != NoRow)
      for (unsigned c : chain.clusters) Claim(c, row);
    if (chain.clusters.size() < need) {
      problem = chain.end == ChainWalk::End::Ok ? "its chain is shorter than its size" : ChainProblem(chain);
      return false;
    }
    if (size > limits_.maxMemberBytes) {
      problem = "over the size limit of " + std::to_string(limits_.maxMemberBytes >> 20) + " MiB";
      return false;
    }
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t done = 0;
    // Clusters that follow one another on the disk are read together, up to 64 KiB at once; a
    // run that cannot be read is read again a cluster at a time, to find the bad sector.
    const std::uint64_t most = std::max<std::uint64_t>(1, 65536 / std::max<std::size_t>(clusterBytes_, 1));
    for (std::uint64_t k = 0; k < need;) {
      const unsigned head = chain.clusters[k];
      std::uint64_t run = 1;
      while (k + run < need && run < most && chain.clusters[k + run] == head + run) ++run;
      std::optional<Bytes> together =
          run > 1 ? volume_.ReadSectors(ClusterSector(head), static_cast<std::size_t>(run) * layout_.sectorsPerCluster)
                  : std::nullopt;
      for (std::uint64_t i = 0; i < run; ++i, ++k) {
        std::optional<Bytes> one;
        if (!together) {
          std::string bad;
          one = ReadCluster(chain.clusters[k], bad);
          if (!one) {
            problem = bad;
            return false;
          }
        }
        const std::uint8_t* cluster = together ? together->data() + i * clusterBytes_ : one->data();
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(clusterBytes_, size - done));
        if (hash) hash->Update(cluster, part);
        if (bytes) bytes->insert(bytes->end(), cluster, cluster + part);
        done += part;
      }
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limits_.maxMemberSeconds) {
        problem = "over the time limit";
        return false;
      }
    }
    return true;
  }

  void ReadFileRow(const Entry& e, std::size_t index) {
    const std::string path = listing.rows[index].path;
    const bool wantedHere = wanted_ && *wanted_ == path;
    // Archives are opened from memory: the bytes are kept when they may be one.
    const bool keep = wantedHere || (Below(path) && e.size <= MaxArchiveBytes);
    StreamHash hash;
    Bytes bytes;
    std::string problem;
    const bool whole = ReadChainInto(e, index, keep ? &bytes : nullptr, &hash, problem);
    DeepRow& row = listing.rows[index];
    AddProblem(row.problem, problem);
    if (whole) {
      hash.Finish();
      row.crc32 = hash.Crc32();
      row.sha256 = hash.Sha256Hex();
    }
    if (wantedHere) {
      found = whole ? std::optional<Bytes>(std::move(bytes)) : std::nullopt;
      foundProblem = problem;
      foundRow = true;
      return;
    }
    if (!whole || bytes.empty() || !RecogniseArchive(bytes)) return;
    ArchiveRequest request{limits_, limits_.maxRowsPerDisk - std::min(limits_.maxRowsPerDisk, listing.rows.size()), wanted_};
    ArchiveRows members = ReadArchive(bytes, path, request, 0);
    Bytes().swap(bytes);
    AddProblem(listing.rows[index].problem, members.problem);
    if (listing.rows[index].description.empty()) listing.rows[index].description = members.description;
    if (request.foundRow && !foundRow) {
      foundRow = true;
      found = std::move(request.found);
      foundProblem = request.foundProblem;
    }
    for (DeepRow& r : members.rows)
      if (AddRow(std::move(r)) == NoRow) return;
  }

  Fat12Volume& volume_;
  const DeepLimits& limits_;
  const std::string* wanted_;
  Fat12Layout layout_;
  unsigned clusters_ = 0;
  std::uint64_t clusterBytes_ = 0;
  Bytes fat_;
  std::vector<int> owner_;
  std::map<unsigned, std::string> folderOf_;
  std::string rootProblem_;
  bool stopped_ = false;
};

const char* FormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Raw: return "raw";
    case ImageFormat::Gzip: return "gzip";
    case ImageFormat::Zip: return "zip";
    case ImageFormat::SevenZip: return "7z";
    case ImageFormat::Tar: return "tar";
    case ImageFormat::Bzip2: return "bzip2";
    case ImageFormat::Xz: return "xz";
    case ImageFormat::ImageDisk: return "IMD";
    case ImageFormat::TeleDisk: return "TD0";
    case ImageFormat::TeleDiskAdvanced: return "TD0 advanced";
    case ImageFormat::CopyQm: return "CQM";
    case ImageFormat::CpcDsk: return "DSK";
    case ImageFormat::CpcExtendedDsk: return "EDSK";
    case ImageFormat::ApriDisk: return "ApriDisk";
    case ImageFormat::LibDskBlockStore: return "LDBS";
    case ImageFormat::Qrst: return "QRST";
    case ImageFormat::SuperCardPro: return "SCP";
    case ImageFormat::KryoFlux: return "KryoFlux";
    case ImageFormat::Hfe: return "HFE";
    case ImageFormat::Bitstream86f: return "86F";
    case ImageFormat::Ipf: return "IPF";
  }
  return "raw";
}

}  // namespace

DeepListing ReadDeep(Fat12Volume& volume, const DeepLimits& limits) {
  DeepWalk walk(volume, limits, nullptr);
  walk.Run();
  return std::move(walk.listing);
}

std::optional<Bytes> ReadDeepFile(Fat12Volume& volume, const std::string& path, std::string& problem,
                                  const DeepLimits& limits) {
  DeepWalk walk(volume, limits, &path);
  walk.Run();
  if (!walk.foundRow) {
    problem = "no file " + path + " on the disk";
    return std::nullopt;
  }
  if (!walk.found) problem = walk.foundProblem.empty() ? "its bytes cannot be read" : walk.foundProblem;
  return std::move(walk.found);
}

std::optional<ImageIdentity> IdentifyImage(HostFs& fs, const ImageSource& source, std::string& problem) {
  ImageIdentity id;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(source.path, error);
  const std::string hostPath = error ? source.path : absolute.lexically_normal().string();
  // A second member of one name as "#2" after its path.
  id.path = ImageSource{hostPath, source.member, source.occurrence}.Path();
  id.mtime = fs.ModifiedTime(source.path).value_or(0);
  StreamHash hash(StreamHash::Sha256 | StreamHash::Sha1 | StreamHash::Md5);
  if (!source.member.empty()) {
    auto head = fs.ReadAt(source.path, 0, RecogniseBytes);
    if (!head) {
      problem = source.path + " cannot be read";
      return std::nullopt;
    }
    auto bytes = ReadImageMember(fs, source, MaxImageBytes + 1, problem);
    if (!bytes) return std::nullopt;
    if (bytes->size() > MaxImageBytes) {
      problem = source.Display() + " is larger than any diskette image";
      return std::nullopt;
    }
    id.format = std::string(FormatName(RecogniseImage(*head))) + " member";
    hash.Update(bytes->data(), bytes->size());
  } else {
    // Read in parts: the checksums of a file of any size, in bounded memory.
    constexpr std::size_t Part = 1u << 20;
    for (std::uint64_t at = 0;; at += Part) {
      auto part = fs.ReadAt(source.path, at, Part);
      if (!part) {
        problem = source.path + " cannot be read";
        return std::nullopt;
      }
      if (at == 0) id.format = FormatName(RecogniseImage(Bytes(part->begin(), part->begin() + static_cast<long>(std::min<std::size_t>(part->size(), RecogniseBytes)))));
      hash.Update(part->data(), part->size());
      if (part->size() < Part) break;
    }
  }
  hash.Finish();
  id.size = hash.Bytes();
  id.sha256 = hash.Sha256Hex();
  id.sha1 = hash.Sha1Hex();
  id.md5 = hash.Md5Hex();
  id.crc32 = Crc32Hex(hash.Crc32());
  return id;
}

}  // namespace qz9
