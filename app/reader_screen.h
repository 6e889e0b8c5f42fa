// The reader on the screen: each entry listed as it is read, a failed read reported with a
// pause, the notes of a full list and of a 9-sector disk under DOS 1, and the sort's message.
#pragma once

#include <cstdint>
#include <string>

#include "reader/reader.h"

namespace qz9 {

struct Context;

class ScreenReadEvents : public ReadEvents {
 public:
  ScreenReadEvents(Context& p, const Reader& r) : p_(p), r_(r) {}
  void EntryRead(const std::string& line, bool subdirectory) override;
  void ReadFailed(std::uint8_t status) override;
  void ReadGivenUp(unsigned remaining) override;
  void EntriesLeftOut(int count) override;
  void NineSectorDiskUnderDos1() override;

 private:
  Context& p_;
  const Reader& r_;
};

// "Error reading drive X:  " and a line per status bit from row 12, column 15, then the pause.
void ReportReadError(Context& p, const Reader& r, std::uint8_t status);
// Reads the directory of drive driveIndex into r as option 1 does, shown on the screen.
void ReadDirectoryShown(Context& p, Reader& r, int driveIndex);
// "Sorting file names" on row 25, and the sort by name.
void SortEntriesShown(Context& p, EntryList& list);

}  // namespace qz9
