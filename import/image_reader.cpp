// Reading one image: a machine of its own with the image in drive A, no screen to show and
// no keys (every pause of the read goes on at once), and qz9-read's directory read.
#include "import/image_reader.h"

#include <cstring>

#include "read/program.h"

namespace qz9 {

namespace {

class NoScreen : public Display {
 public:
  void Present(const Screen&) override {}
  bool ColourDisplay() const override { return false; }
};

// Every key read answers Esc: a pause of the read ends at once.
class NoKeys : public Keyboard {
 public:
  std::optional<Key> ReadKey(int) override { return Key{27, false}; }
  void DiscardTypeAhead() override {}
  int LockState() override { return 0; }
};

class NoSound : public Speaker {
 public:
  void Tone(int, int) override {}
};

// The messages of a failed read's status bits, as the read reports them on the screen.
std::string StatusText(std::uint8_t status) {
  static const struct {
    std::uint8_t bit;
    const char* message;
  } messages[] = {
      {0x80, "drive did not respond"}, {0x40, "seek operation failed"}, {0x20, "controller failure"},
      {0x10, "bad CRC"},               {0x08, "DMA overrun"},           {0x04, "sector not found"},
      {0x02, "address mark not found"},
  };
  std::string text;
  for (const auto& m : messages) {
    if (!(status & m.bit)) continue;
    if (!text.empty()) text += ", ";
    text += m.message;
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

  NoScreen screen;
  NoKeys keys;
  NoSound sound;
  Drives drives(fs, machine.options.dos);
  drives.AddImage('A', image);
  Machine own{screen, keys, sound, machine.clock, machine.printer, machine.launcher, drives, machine.options};
  Program p(own);
  p.ColourDisplay = false;
  p.DosMajorVersion = dosMajorVersion;
  ReadDirectory(p, 0);

  // A diskette that cannot be read at all (a damaged container, a flux image inside an
  // archive, a member that cannot be unpacked) says why itself.
  if (std::string problem = drives.DisketteProblem(0); !problem.empty()) return ImageReadOf(problem);
  ImageRead read;
  if (!p.reader.failedSectors.empty()) {
    const auto& [sector, status] = p.reader.failedSectors.front();
    read.problem = "cannot be read (sector " + std::to_string(sector) + ": " + StatusText(status) + ")";
    return read;
  }
  if (p.reader.DiskType == 0) return ImageReadOf("no diskette of a known kind");
  SortEntries(p);
  read.reader = p.reader;

  if (descriptions) {
    // The files are read by their clusters, whatever numbering the DOS version gives sectors.
    Drives files(fs, 2);
    files.AddImage('A', image);
    read.descriptions = DescriptionsOf(files.ReadFile("A:DESCRIPT.ION"), files.ReadFile("A:FILE_ID.DIZ"));
  }
  return read;
}

}  // namespace qz9
