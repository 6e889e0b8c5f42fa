// Reading one image: drives of its own with the image in drive A, and qz9-read's directory
// read with nothing shown.
#include "import/image_reader.h"

#include <cctype>
#include <cstring>

#include "platform/drives.h"
#include "reader/reader.h"

namespace qz9 {

namespace {

// The messages of a failed read's status bits as the read reports them, in a sentence: a
// message's first letter small unless it begins a capitalised word ("DMA overrun").
std::string StatusText(std::uint8_t status) {
  std::string text;
  for (std::string m : ReadStatusMessages(status)) {
    if (m.size() > 1 && !std::isupper(static_cast<unsigned char>(m[1]))) m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
    if (!text.empty()) text += ", ";
    text += m;
  }
  return text;
}

bool StartsWith(const Bytes& b, const char* magic) {
  std::size_t n = std::strlen(magic);
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

ImageRead ImageReadOf(std::string problem) {
  ImageRead r;
  r.problem = std::move(problem);
  return r;
}

}  // namespace

std::string FluxFormat(const Bytes& head) {
  if (StartsWith(head, "SCP")) return "SCP";
  if (StartsWith(head, "HXCPICFE") || StartsWith(head, "HXCHFEV3")) return "HFE";
  if (StartsWith(head, "86BF")) return "86F";
  // A KryoFlux stream begins with an out-of-band block: 0x0D, a type, a 16-bit length.
  if (head.size() >= 4 && head[0] == 0x0D && head[1] >= 1 && head[1] <= 4 && head[3] == 0 && head[2] <= 32)
    return "KryoFlux";
  return {};
}

ImageRead ReadImage(Machine& machine, const ImageSource& image, int dosMajorVersion, bool descriptions) {
  HostFs& fs = machine.drives.Host();
  if (image.member.empty()) {
    std::optional<Bytes> head = fs.ReadAt(image.path, 0, 512);
    if (!head) return ImageReadOf("cannot be opened");
    if (std::string flux = FluxFormat(*head); !flux.empty())
      return ImageReadOf("a flux image (" + flux + "): convert it to a sector image first");
  }

  Drives drives(fs, machine.options.dos);
  drives.AddImage('A', image);
  ImageRead read;
  Reader& r = read.reader;
  ReadEvents quiet;
  ReadDirectory(drives, dosMajorVersion, r, 0, quiet);

  // A diskette that cannot be read at all (a damaged container, a flux image inside an
  // archive, a member that cannot be unpacked) says why itself.
  if (std::string problem = drives.DisketteProblem(0); !problem.empty()) return ImageReadOf(problem);
  if (!r.failedSectors.empty()) {
    const auto& [sector, status] = r.failedSectors.front();
    return ImageReadOf("cannot be read (sector " + std::to_string(sector) + ": " + StatusText(status) + ")");
  }
  if (r.DiskType == 0 && !r.layoutDamage.empty()) return ImageReadOf("its layout is damaged (" + r.layoutDamage + ")");
  if (r.DiskType == 0) return ImageReadOf("no diskette of a known kind");
  SortEntries(r.EntryList);

  if (descriptions) {
    // The files are read by their clusters, whatever numbering the DOS version gives sectors.
    Drives files(fs, 2);
    files.AddImage('A', image);
    read.descriptions = DescriptionsOf(files.ReadFile("A:DESCRIPT.ION"), files.ReadFile("A:FILE_ID.DIZ"));
  }
  return read;
}

}  // namespace qz9
