// Catalogue bytes from the formats, and image directories read through mdir.
#include "catalog_files.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "workspace.h"

namespace qz9::e2e {

// Makes catalogue files as strings and reads the directory of a diskette image to fill them. Pad
// and RightJustify give fields their width, and Record and the index functions join the fields
// into lines. LabelledDiskRecords brings the two sides together: Mdir parses what mdir prints,
// LabelDate takes the label's date from the raw bytes, and each entry becomes a Record.
std::string Pad(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string RightJustify(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text.substr(text.size() - width);
  return std::string(width - text.size(), ' ') + text;
}

// 12 + 8 + 10 + 36 + 8 + 6 = 80 bytes and CR LF make 82, the length the special records below
// share.
std::string Record(const std::string& fileName, const std::string& diskName, const std::string& category,
                   const std::string& description, const std::string& date, const std::string& size) {
  return Pad(fileName, 12) + Pad(diskName, 8) + Pad(category, 10) + Pad(description, 36) + Pad(date, 8) +
         RightJustify(size, 6) + "\r\n";
}

std::string EndMarker() { return std::string("\\\x1a") + std::string(78, ' ') + "\r\n"; }
std::string DeletedRecord() { return std::string(80, '/') + "\r\n"; }
std::string PurgeEndRecord() { return std::string("\x1a") + std::string(79, ' ') + "\r\n"; }

std::string IndexLine(const std::string& name, const std::string& typeText, long freeK, int first, int last) {
  std::string figure = (freeK < 0 ? "" : " ") + std::to_string(freeK);
  std::string freeText = std::string(4, ' ') + figure + "K free";
  // Keeps the last 10 characters: 300 gives one blank and 300K free, while 1200 fills the field
  // and loses its blank.
  freeText = freeText.substr(freeText.size() - 10);
  return "\"" + Pad(name, 8) + Pad(typeText, 20) + freeText + RightJustify(std::to_string(first), 5) +
         RightJustify(std::to_string(last), 5) + "\"\r\n";
}

std::string IndexFile(int recordCount, const std::vector<std::string>& lines) {
  std::string out = std::to_string(lines.size()) + "\r\n" + std::to_string(recordCount) + "\r\n";
  for (const auto& l : lines) out += l;
  return out + "\x1a";
}

MdirListing Mdir(const std::string& image) {
  CommandResult r = RunCommand("mdir -a -i " + ShellQuote(image) + " ::");
  if (r.status != 0) throw std::runtime_error("mdir failed: " + r.output);
  MdirListing listing;
  std::istringstream in(r.output);
  std::string line;
  const std::string labelIntro = " Volume in drive : is ";
  while (std::getline(in, line)) {
    // Must come before the skip further down, since this line begins with a blank and would be
    // dropped there.
    if (line.rfind(labelIntro, 0) == 0) {
      listing.label = line.substr(labelIntro.size());
      while (!listing.label.empty() && listing.label.back() == ' ') listing.label.pop_back();
      continue;
    }
    auto freeAt = line.find(" bytes free");
    if (freeAt != std::string::npos) {
      // Keeps the digits alone, so a figure printed in groups, 362 496, reads as 362496.
      std::string digits;
      for (char c : line.substr(0, freeAt))
        if (c >= '0' && c <= '9') digits += c;
      listing.bytesFree = std::stol(digits);
      continue;
    }
    // "NAME     EXT      SIZE YYYY-MM-DD  HH:MM" or with <DIR> for the size.
    if (line.size() < 30 || line[0] == ' ' || line.rfind("Directory for", 0) == 0) continue;
    MdirEntry e;
    e.name = line.substr(0, 8);
    e.extension = line.substr(9, 3);
    std::istringstream rest(line.substr(12));
    std::vector<std::string> words;
    for (std::string w; rest >> w;) words.push_back(w);
    if (words.size() < 3) continue;
    std::string ymd = words[words.size() - 2];
    e.date = ymd.substr(5, 2) + "/" + ymd.substr(8, 2) + "/" + ymd.substr(2, 2);
    std::string size;
    // Everything before the date and time is the size, joined again when it is grouped: 12 345
    // gives 12345.
    for (std::size_t i = 0; i + 2 < words.size(); ++i) size += words[i];
    e.directory = size == "<DIR>";
    if (!e.directory) e.size = std::stol(size);
    listing.entries.push_back(e);
  }
  return listing;
}

// Both forms are 12 bytes when name and extension fill 8 and 3; a folder has no dot and ends in a
// blank.
std::string StoredName(const MdirEntry& entry) {
  if (entry.directory) return entry.name + entry.extension + " ";
  return entry.name + "." + entry.extension;
}

std::string SizeField(long size) {
  // From a million bytes on, the size in K rounded up, with a K.
  if (size >= 1000000) return RightJustify(std::to_string((size + 1023) / 1024) + "K", 6);
  return RightJustify(" " + std::to_string(size), 6);
}

std::string LabelDate(const std::string& image) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(image.at(at))); };
  auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  // Reserved sectors, then the FATs, then the root directory: 1 + 2 * 2 = 5 sectors put it at byte
  // 2560. Sectors are taken as 512 bytes.
  std::size_t root = (word(14) + byte(16) * word(22)) * 512ul;
  for (std::size_t e = root; e < root + word(17) * 32ul; e += 32) {
    // The attribute must be 08 exactly, so long-name entries, with 0F, are passed over.
    if (byte(e) == 0 || byte(e) == 0xE5 || byte(e + 11) != 0x08) continue;
    unsigned date = word(e + 24);
    char text[16];
    // Year since 1980 in the top 7 bits, then 4 of month and 5 of day: 9793 gives 02/01/99, and
    // year 20 wraps to 00.
    std::snprintf(text, sizeof text, "%02u/%02u/%02u", (date >> 5) & 15, date & 31, ((date >> 9) + 80) % 100);
    return text;
  }
  throw std::runtime_error("the image has no volume label entry");
}

std::string LabelledDiskRecords(const std::string& image, const std::string& diskName) {
  MdirListing listing = Mdir(image);
  std::string out = Record(Pad(listing.label, 11) + " ", diskName, "Vol. Name ", "", LabelDate(ReadHostFile(image)),
                           SizeField(0));
  std::vector<MdirEntry> entries = listing.entries;
  // Sorted by the stored form: a folder A without extension comes before A.TXT, as its ninth byte
  // is a blank and the file's a dot.
  std::sort(entries.begin(), entries.end(),
            [](const MdirEntry& a, const MdirEntry& b) { return StoredName(a) < StoredName(b); });
  for (const auto& e : entries)
    out += Record(StoredName(e), diskName, e.directory ? "Subdir. " : "", "", e.date, SizeField(e.size));
  return out;
}

// Thousands of bytes, not 1024s, with halves rounded up: 362496 gives 362, 354500 gives 355.
long FreeK(long bytesFree) { return static_cast<long>(static_cast<double>(bytesFree) / 1000.0 + 0.5); }

}  // namespace qz9::e2e
