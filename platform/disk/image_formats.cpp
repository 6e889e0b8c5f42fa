// Recognising image formats by their magic bytes, and gzip through zlib.
#include "platform/disk/image_formats.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace qz9 {

namespace {

// Tells an image's format from its leading bytes and unpacks gzip data through zlib.
// RecogniseImage holds the head against one magic after another and the first match wins; InfoOf
// turns the result into its family and wording. Gunzip unpacks a whole file under a size bound,
// while GunzipPrefix yields just the opening bytes, which can then be recognised in turn. Nothing
// is kept between calls: each unpacking call sets up and releases its own zlib stream.
const std::array<ImageFormatInfo, 21> Infos = {{
    {ImageFormat::Raw, FormatFamily::Raw, "a raw sector image", nullptr},
    {ImageFormat::Gzip, FormatFamily::Compressed, "a gzip file", nullptr},
    {ImageFormat::Zip, FormatFamily::Archive, "a zip archive", nullptr},
    {ImageFormat::SevenZip, FormatFamily::Archive, "a 7-Zip archive", nullptr},
    {ImageFormat::Tar, FormatFamily::Archive, "a tar archive", nullptr},
    {ImageFormat::Bzip2, FormatFamily::Archive, "a bzip2 file", nullptr},
    {ImageFormat::Xz, FormatFamily::Archive, "an xz file", nullptr},
    {ImageFormat::ImageDisk, FormatFamily::Container, "an ImageDisk image (IMD)", "imd"},
    {ImageFormat::TeleDisk, FormatFamily::Container, "a Teledisk image (TD0)", "tele"},
    {ImageFormat::TeleDiskAdvanced, FormatFamily::Container, "a Teledisk image with advanced compression (TD0)", "tele"},
    {ImageFormat::CopyQm, FormatFamily::Container, "a CopyQM image (CQM)", "copyqm"},
    {ImageFormat::CpcDsk, FormatFamily::Container, "a CPCEMU disk image (DSK)", "dsk"},
    {ImageFormat::CpcExtendedDsk, FormatFamily::Container, "an extended CPCEMU disk image (DSK)", "edsk"},
    {ImageFormat::ApriDisk, FormatFamily::Container, "an ApriDisk image", "apridisk"},
    {ImageFormat::LibDskBlockStore, FormatFamily::Container, "a LibDsk block store (LDBS)", "ldbs"},
    {ImageFormat::Qrst, FormatFamily::Container, "a Quick Release Sector Transfer image (QRST)", "qrst"},
    {ImageFormat::SuperCardPro, FormatFamily::Flux, "a SuperCard Pro flux image (SCP)", nullptr},
    {ImageFormat::KryoFlux, FormatFamily::Flux, "a KryoFlux flux stream", nullptr},
    {ImageFormat::Hfe, FormatFamily::Flux, "an HxC Floppy Emulator bitstream image (HFE)", nullptr},
    {ImageFormat::Bitstream86f, FormatFamily::Flux, "an 86Box bitstream image (86F)", nullptr},
    {ImageFormat::Ipf, FormatFamily::Flux, "an Interchangeable Preservation Format image (IPF)", nullptr},
}};

// The size test comes before memcmp, so a head too short for the magic is no match rather than a
// read past its end. The tar magic, 5 bytes at 257, needs a head of 262 bytes.
bool StartsWith(const Bytes& head, std::size_t at, const char* magic, std::size_t length) {
  return head.size() >= at + length && std::memcmp(head.data() + at, magic, length) == 0;
}
// strlen stops at a zero byte, so a magic that holds one must use the overload with an explicit
// length.
bool StartsWith(const Bytes& head, const char* magic) { return StartsWith(head, 0, magic, std::strlen(magic)); }

// A KryoFlux stream opens with an out-of-band block (0x0D) of information text.
bool KryoFluxStream(const Bytes& head) {
  // The minimum length keeps both index reads and the begin() + 4 below in range.
  if (head.size() < 8 || head[0] != 0x0D || head[1] != 0x04) return false;
  std::string text(head.begin() + 4, head.end());
  return text.find("KryoFlux") != std::string::npos || text.find("host_date") != std::string::npos ||
         text.find("name=") != std::string::npos;
}

}  // namespace

// The enum value is the index, unchecked, so the rows of Infos must stand in the order of
// ImageFormat: Tar is 4 and finds the fifth row. A new format needs its row at the matching place
// and a larger array size.
const ImageFormatInfo& InfoOf(ImageFormat format) { return Infos[static_cast<std::size_t>(format)]; }

ImageFormat RecogniseImage(const Bytes& head) {
  if (StartsWith(head, "\x1F\x8B")) return ImageFormat::Gzip;
  if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06")) return ImageFormat::Zip;
  if (StartsWith(head, 0, "7z\xBC\xAF\x27\x1C", 6)) return ImageFormat::SevenZip;
  // A tar file opens with the name of its first member, so this test must precede the plain-text
  // magics below: a first member called SCP1.IMG would otherwise make the archive pass for a flux
  // image.
  if (StartsWith(head, 257, "ustar", 5)) return ImageFormat::Tar;
  if (StartsWith(head, "BZh")) return ImageFormat::Bzip2;
  // The magic ends in a zero byte, hence the explicit 6. The literal is split so that the \xFD
  // escape does not swallow the 7 as another hex digit.
  if (StartsWith(head, 0, "\xFD" "7zXZ\x00", 6)) return ImageFormat::Xz;
  if (StartsWith(head, "IMD ")) return ImageFormat::ImageDisk;
  if (StartsWith(head, "TD")) return ImageFormat::TeleDisk;
  if (StartsWith(head, "td")) return ImageFormat::TeleDiskAdvanced;
  if (StartsWith(head, "CQ\x14")) return ImageFormat::CopyQm;
  if (StartsWith(head, "MV - CPC")) return ImageFormat::CpcDsk;
  if (StartsWith(head, "EXTENDED CPC DSK")) return ImageFormat::CpcExtendedDsk;
  if (StartsWith(head, "ACT Apricot disk image\x1A\x04")) return ImageFormat::ApriDisk;
  if (StartsWith(head, "LBS\x01")) return ImageFormat::LibDskBlockStore;
  if (StartsWith(head, "QRST")) return ImageFormat::Qrst;
  if (StartsWith(head, "SCP")) return ImageFormat::SuperCardPro;
  if (StartsWith(head, "HXCPICFE") || StartsWith(head, "HXCHFEV3")) return ImageFormat::Hfe;
  if (StartsWith(head, "86BF")) return ImageFormat::Bitstream86f;
  if (StartsWith(head, "CAPS")) return ImageFormat::Ipf;
  if (KryoFluxStream(head)) return ImageFormat::KryoFlux;
  return ImageFormat::Raw;
}

// Once inflateInit2 has succeeded, every return goes through inflateEnd, which frees zlib's own
// memory; a new early return must do the same.
std::optional<Bytes> Gunzip(const Bytes& packed, std::size_t limit, std::string& problem) {
  z_stream z{};
  // 16 + MAX_WBITS: a gzip wrapper, not zlib's own.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    problem = "zlib could not start";
    return std::nullopt;
  }
  Bytes out;
  std::size_t used = 0;
  std::uint8_t chunk[65536];
  int status = Z_OK;
  for (;;) {
    z.next_in = const_cast<Bytef*>(packed.data() + used);
    // avail_in is a uInt, so one pass is offered at most 1 GiB; used carries the position over to
    // the next pass.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(packed.size() - used, 1u << 30));
    std::size_t before = z.avail_in;
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    used += before - z.avail_in;
    std::size_t made = sizeof chunk - z.avail_out;
    // Tested before the chunk is appended, so out never grows past limit, and exactly limit bytes
    // still pass. With MaxImageBytes (4 << 20) the message says 4 MB.
    if (out.size() + made > limit) {
      problem = "it unpacks to more than " + std::to_string(limit >> 20) + " MB, more than any diskette holds";
      inflateEnd(&z);
      return std::nullopt;
    }
    out.insert(out.end(), chunk, chunk + made);
    if (status == Z_STREAM_END) {
      // Another member may follow; trailing zeros are padding.
      bool more = used < packed.size() && std::any_of(packed.begin() + static_cast<long>(used), packed.end(),
                                                       [](std::uint8_t b) { return b != 0; });
      if (!more) break;
      // The reset readies the same stream for the next member's header; its output is appended to
      // out, so the limit covers all members together.
      inflateReset(&z);
      continue;
    }
    // A pass that neither consumed nor produced anything would repeat forever, so it ends the
    // loop.
    bool stuck = made == 0 && before == z.avail_in;
    if ((status != Z_OK && status != Z_BUF_ERROR) || stuck) {
      // If a file stops in mid-stream, a later pass has no input left and is stuck with used at
      // the end: cut short. A failed checksum or bad header leaves another status: damaged.
      problem = stuck && used == packed.size() ? "the gzip data is cut short" : "the gzip data is damaged";
      inflateEnd(&z);
      return std::nullopt;
    }
  }
  inflateEnd(&z);
  return out;
}

Bytes GunzipPrefix(const Bytes& packed, std::size_t count) {
  z_stream z{};
  Bytes out(count);
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(packed.size(), 1u << 30));
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(count);
  // The status is ignored on purpose: whether the output is full, the input ends early or the data
  // is bad, the bytes made so far are kept and out is cut to them.
  inflate(&z, Z_SYNC_FLUSH);
  out.resize(count - z.avail_out);
  inflateEnd(&z);
  return out;
}

}  // namespace qz9
