// Reading one image: drives of its own with the image in drive A, and qz9-read's directory
// read with no screen and no keys.
#include "import/image_reader.h"

#include <cstring>

#include "reader/reader.h"

namespace qz9 {

namespace {

// The messages of a failed read's status bits, as the read reports them on the screen, in
// the lower case of a reason.
std::string StatusText(std::uint8_t status) {
  std::string text = ReadErrorText(status);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool wordStart = i == 0 || text[i - 1] == ' ';
    const bool acronym = i + 1 < text.size() && text[i + 1] >= 'A' && text[i + 1] <= 'Z';
    if (wordStart && !acronym && text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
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
  const Reader reader = ReadDriveQuietly(machine, drives, 0, dosMajorVersion);

  // A diskette that cannot be read at all (a damaged container, a flux image inside an
  // archive, a member that cannot be unpacked) says why itself.
  if (std::string problem = drives.DisketteProblem(0); !problem.empty()) return ImageReadOf(problem);
  ImageRead read;
  if (!reader.failedSectors.empty()) {
    const auto& [sector, status] = reader.failedSectors.front();
    read.problem = "cannot be read (sector " + std::to_string(sector) + ": " + StatusText(status) + ")";
    return read;
  }
  if (reader.DiskType == 0) return ImageReadOf("no diskette of a known kind");
  read.reader = reader;

  if (descriptions) {
    // The files are read by their clusters, whatever numbering the DOS version gives sectors.
    Drives files(fs, 2);
    files.AddImage('A', image);
    read.descriptions = DescriptionsOf(files.ReadFile("A:DESCRIPT.ION"), files.ReadFile("A:FILE_ID.DIZ"));
  }
  return read;
}

}  // namespace qz9
