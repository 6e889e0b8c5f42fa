// Records of a record file for the Find tests, each field placed as the record format says.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace qz9::test {

inline std::string Field(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// One 82-byte record: the size right-justified in its 6 characters.
inline std::string Rec(const std::string& name, const std::string& disk, const std::string& category,
                       const std::string& description, const std::string& date, const std::string& size) {
  return Field(name, 12) + Field(disk, 8) + Field(category, 10) + Field(description, 36) + Field(date, 8) +
         std::string(size.size() < 6 ? 6 - size.size() : 0, ' ') + size.substr(0, 6) + "\r\n";
}
// A record a delete marked: its disk name "////////", its other fields as they were.
inline std::string DeletedRec(const std::string& name) { return Field(name, 12) + std::string(8, '/') + Field("", 60) + "\r\n"; }
inline std::string EndMarkerRec() { return Field("\\\x1A", 80) + "\r\n"; }

inline Bytes ToRecordBytes(const std::vector<std::string>& records) {
  Bytes out;
  for (const std::string& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

}  // namespace qz9::test
