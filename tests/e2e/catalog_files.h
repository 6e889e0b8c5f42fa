// Expected catalogue bytes written from the file formats, and what mtools says is on an image:
// the independent side of the end-to-end checks of the record, index and list files.
#pragma once

#include <string>
#include <vector>

namespace qz9::e2e {

// Left-justified, blank-padded and cut to width.
std::string Pad(const std::string& text, std::size_t width);
// Right-justified in width, blank-filled.
std::string RightJustify(const std::string& text, std::size_t width);

// One 82-byte record of the record file.
std::string Record(const std::string& fileName, const std::string& diskName, const std::string& category,
                   const std::string& description, const std::string& date, const std::string& size);
// The end marker: "\", code 26, blanks, CR LF.
std::string EndMarker();
// A deleted record: 80 "/" and CR LF.
std::string DeletedRecord();
// The code-26 record that a purge writes after the end marker.
std::string PurgeEndRecord();

// One disk's quoted index line with its line end: name, type text, free figure in K, range.
std::string IndexLine(const std::string& name, const std::string& typeText, long freeK, int first, int last);
// A whole index file.
std::string IndexFile(int recordCount, const std::vector<std::string>& lines);

// The directory of an image as mdir lists it.
struct MdirEntry {
  std::string name;       // 8 characters as listed
  std::string extension;  // 3 characters
  bool directory = false;
  long size = 0;
  std::string date;       // MM/DD/YY
};
struct MdirListing {
  std::string label;      // as listed, trailing blanks removed
  std::vector<MdirEntry> entries;
  long bytesFree = 0;
};
MdirListing Mdir(const std::string& image);

// An entry's fileName field as the catalogue stores it: "NAME    .EXT", or for a subdirectory
// or label its 11 characters and a blank.
std::string StoredName(const MdirEntry& entry);
// The size field of a record: decimal with a leading blank, right-justified in 6; from a
// million bytes on, the size in K rounded up and a K (" 1424K").
std::string SizeField(long size);
// The date of an image's volume-label entry as MM/DD/YY, read from its root directory bytes.
std::string LabelDate(const std::string& imageBytes);

// The records a disk with a volume label gets when it is added: the label first, then its
// entries in name order, each field as the record format places it.
std::string LabelledDiskRecords(const std::string& image, const std::string& diskName);

// The free-space figure in K that the catalogue keeps for free bytes.
long FreeK(long bytesFree);

}  // namespace qz9::e2e
