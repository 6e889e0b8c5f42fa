// Opening diskette images of every format: recognised by content, unpacked in memory with a
// bound, containers decoded by libdsk, flux images refused with what they are.
#include "platform/disk/diskette.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "platform/disk/archive_reader.h"
#include "platform/disk/container_image.h"
#include "platform/disk/disk_format.h"
#include "platform/disk/image_formats.h"
#include "platform/disk/image_paths.h"
#include "platform/disk/teledisk.h"

namespace qz9 {

namespace {

// Trailing slashes go first, so "disks/a.img/" gives "a.img"; a path of nothing but slashes gives
// an empty string.
std::string LastPart(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == '/') p.pop_back();
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Works on a copy, one byte for one byte, so the length stays the same. Bytes from 0x80 up pass
// unchanged: the cast keeps a signed char from counting as below 0x20.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Whether the last part of the path ends in one of the extensions, without regard to case.
bool EndsWithOneOf(const std::string& path, std::initializer_list<const char*> extensions) {
  const std::string name = Lower(LastPart(path));
  for (const char* e : extensions) {
    const std::string ext = e;
    // The name must be longer than the extension: "a.zip" matches ".zip" (5 > 4, compared from
    // offset 1), a file named just ".zip" does not. The size test also keeps the subtraction from
    // wrapping.
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

// Adds the closing period itself, so reasons are passed without one.
std::unique_ptr<SectorDevice> Refused(const std::string& name, const std::string& reason) {
  return std::make_unique<UnreadableDevice>(name + ": " + reason + ".");
}

// Goes by the content alone; name serves only the messages. depth counts the compressed layers
// already taken off, and every path returns a device, never null.
std::unique_ptr<SectorDevice> Decode(const Bytes& bytes, const std::string& name, int depth) {
  ImageFormat format = RecogniseImage(bytes);
  const ImageFormatInfo& info = InfoOf(format);
  std::string problem;
  switch (info.family) {
    case FormatFamily::Raw:
      return std::make_unique<MemoryDevice>(bytes);
    case FormatFamily::Compressed: {
      // Layers at depth 0 and 1 are unpacked and a third is refused, which bounds the recursion.
      // MaxImageBytes limits each layer separately.
      if (depth >= 2) return Refused(name, "it is compressed again and again");
      auto unpacked = Gunzip(bytes, MaxImageBytes, problem);
      if (!unpacked) return Refused(name, problem);
      return Decode(*unpacked, name, depth + 1);
    }
    case FormatFamily::Archive:
      return Refused(name, std::string("it is ") + info.description + ", not a diskette image");
    case FormatFamily::Flux:
      return std::make_unique<UnreadableDevice>(name + " is " + info.description +
                                                ", not a sector image.\nConvert it to a sector image (raw or IMD) first.");
    case FormatFamily::Container: {
      if (format == ImageFormat::TeleDiskAdvanced) {
        // This variant is expanded first, and the result then takes the same route through
        // DecodeContainer as any other container, with the libdsk type of the format recognised at
        // the start.
        auto plain = ExpandAdvancedTeleDisk(bytes, MaxImageBytes, problem);
        if (!plain) return Refused(name, problem);
        auto decoded = DecodeContainer(*plain, info.libdskType, problem);
        if (!decoded) return Refused(name, problem);
        return std::make_unique<ContainerDevice>(std::move(*decoded));
      }
      auto decoded = DecodeContainer(bytes, info.libdskType, problem);
      if (!decoded) return Refused(name, problem);
      return std::make_unique<ContainerDevice>(std::move(*decoded));
    }
  }
  return Refused(name, "its format is unknown");
}

}  // namespace

std::string ImageSource::Name() const { return Printable(LastPart(member.empty() ? path : member)); }

std::string ImageSource::Path() const {
  if (member.empty()) return path;
  // The first of several equal paths carries no number: "set.zip/a.img", then "set.zip/a.img#2".
  return path + "/" + member + (occurrence > 1 ? "#" + std::to_string(occurrence) : "");
}

std::string ImageSource::Display() const { return Printable(Path()); }

bool IsArchiveName(const std::string& path) {
  return EndsWithOneOf(path, {".zip", ".7z", ".tar", ".tgz", ".tbz", ".txz", ".rar", ".arj", ".arc", ".lzh", ".lha"});
}

bool LooksLikeImage(const std::string& memberPath, std::uint64_t size) {
  // The extension alone is enough here, whatever the size; the content is judged only when the
  // image is opened.
  if (EndsWithOneOf(memberPath, {".img", ".ima", ".dsk", ".vfd", ".flp", ".imd", ".td0", ".cqm", ".gz"})) return true;
  // The size must match exactly: 360K means 368640 bytes. Kinds of capacity 0 are skipped, or an
  // empty member would pass for an image.
  for (const DiskFormat& f : DiskFormats())
    if (f.capacity > 0 && size == static_cast<std::uint64_t>(f.capacity) * 1024) return true;
  return false;
}

ImageListing ListImages(HostFs& fs, const std::string& path) {
  ImageListing listing;
  ImageSource whole{path, ""};
  auto head = fs.ReadAt(path, 0, 4096);
  if (!head) {
    // A file that cannot be read is still listed as one image, with no problem set; opening it
    // then yields the device that answers for it.
    listing.images.push_back(whole);
    return listing;
  }
  ImageFormat format = RecogniseImage(*head);
  // A gzip file may hold one image or a whole tar, so the start of its unpacked content decides.
  // Only a tar is listed member by member; other gzip files stay a single image.
  if (format == ImageFormat::Gzip && RecogniseImage(GunzipPrefix(*head, RecogniseBytes)) == ImageFormat::Tar)
    format = ImageFormat::Tar;
  if (InfoOf(format).family != FormatFamily::Archive) {
    listing.images.push_back(whole);
    return listing;
  }
  std::string problem;
  // One reader for every image of the archive: the listing keeps their bytes as it passes them.
  auto reader = std::make_shared<ArchiveReader>(fs, path);
  auto members = reader->List([](const ArchiveMember& m) { return LooksLikeImage(m.path, m.size); }, MaxImageBytes,
                              problem);
  if (!members) {
    listing.problem = whole.Name() + ": " + problem;
    return listing;
  }
  std::string nested;  // the first archive inside it: not read, and said when it holds no image
  for (const ArchiveMember& m : *members) {
    // The same test as the one given to List above; the two must agree, or an image would be
    // listed whose bytes the reader was not asked to keep.
    if (LooksLikeImage(m.path, m.size)) {
      listing.images.push_back({path, m.path, m.occurrence, reader, m.index});
      continue;
    }
    ++listing.passedOver;
    if (nested.empty() && IsArchiveName(m.path)) nested = m.path;
  }
  // Stable, so members that compare equal, such as several of one path, stay in archive order and
  // "#2" follows the first.
  std::stable_sort(listing.images.begin(), listing.images.end(),
                   [](const ImageSource& a, const ImageSource& b) { return NaturalLess(a.member, b.member); });
  // Taken after the sort, so the reader learns the order in which the images are listed. The
  // values are places in the reader's own listing, not in listing.images.
  std::vector<std::size_t> order;
  for (const ImageSource& image : listing.images) order.push_back(image.index);
  reader->Plan(order);
  if (listing.images.empty()) {
    listing.problem = whole.Name() + ": the archive holds no diskette image";
    if (!nested.empty())
      listing.problem += " (" + Printable(nested) + " inside it is an archive, not read inside another: unpack it first)";
  }
  return listing;
}

std::unique_ptr<SectorDevice> DecodeDiskette(const Bytes& bytes, const std::string& name) { return Decode(bytes, name, 0); }

std::optional<Bytes> ReadImageMember(HostFs& fs, const ImageSource& source, std::size_t limit, std::string& problem) {
  std::shared_ptr<ArchiveReader> reader = source.archive;
  std::size_t index = source.index;
  if (!reader) {
    // Named without a listing: the archive listed for this member (its occurrence-th of the path).
    const auto isIt = [&](const ArchiveMember& m) { return m.path == source.member && m.occurrence == source.occurrence; };
    reader = std::make_shared<ArchiveReader>(fs, source.path);
    auto members = reader->List(isIt, limit, problem);
    if (!members) return std::nullopt;
    // List also returns members the test did not pick, so the wanted one is searched for by the
    // same test.
    auto found = std::find_if(members->begin(), members->end(), isIt);
    if (found == members->end()) {
      problem = "it is no longer in the archive";
      return std::nullopt;
    }
    index = found->index;
  }
  // index is valid only for the reader it came from: both are from the source, or both from the
  // listing just made.
  return reader->Read(index, limit, problem);
}

std::unique_ptr<SectorDevice> OpenDiskette(HostFs& fs, const ImageSource& source, ImageLocker locker) {
  const std::string name = source.Name();
  std::string problem;
  if (!source.member.empty()) {
    auto bytes = ReadImageMember(fs, source, MaxImageBytes, problem);
    if (!bytes) return Refused(name, problem);
    return Decode(*bytes, name, 0);
  }
  auto head = fs.ReadAt(source.path, 0, RecogniseBytes);
  // An image that cannot be opened, or a raw one, is read and written in place.
  if (!head || RecogniseImage(*head) == ImageFormat::Raw)
    return std::make_unique<ImageFileDevice>(fs, source.path, std::move(locker));
  // One byte more than the limit is asked for, so that a file of exactly MaxImageBytes is accepted
  // and a longer one is noticed without reading it whole.
  auto bytes = fs.ReadAt(source.path, 0, MaxImageBytes + 1);
  if (!bytes) return std::make_unique<ImageFileDevice>(fs, source.path, std::move(locker));
  if (bytes->size() > MaxImageBytes)
    return Refused(name, "it is larger than " + std::to_string(MaxImageBytes >> 20) + " MB, more than any diskette holds");
  return Decode(*bytes, name, 0);
}

std::string CutShortNote(HostFs& fs, const ImageSource& image, std::uint64_t kindBytes) {
  // A kindBytes of 0 must stop here, since kindBytes - 1 below would wrap round.
  if (!image.member.empty() || kindBytes == 0) return "";
  std::optional<Bytes> head = fs.ReadAt(image.path, 0, RecogniseBytes);
  if (!head || InfoOf(RecogniseImage(*head)).family != FormatFamily::Raw) return "";
  // A byte at the kind's last offset: the image is whole (the usual case), and it is not
  // mapped or read to learn so.
  if (std::optional<Bytes> last = fs.ReadAt(image.path, kindBytes - 1, 1); last && last->size() == 1) return "";
  // The probe, at offset 368639 for a 360K kind, tells only that the byte was not had. The view
  // gives the real length, and no note is made if that turns out long enough.
  std::unique_ptr<FileView> view = fs.View(image.path);
  if (!view || view->bytes().size() >= kindBytes) return "";
  return "cut short (" + std::to_string(view->bytes().size()) + " of the " + std::to_string(kindBytes) +
         " bytes of its kind)";
}

}  // namespace qz9
