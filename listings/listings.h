// Listings: choosing a disk by name, one disk's list (gather, sort, save as its list
// file), showing and printing it, and the screen of all disk names.
#pragma once

#include <string>
#include <string_view>

namespace qz9 {

struct Context;
struct Program;

struct Listings {
  int ChosenDiskNumber = 0;
  std::string ChosenDiskName;
  bool CompressedCodeSent = false;
  // Set when the printer refused bytes during the print under way.
  bool printerFailed = false;
};

void ChooseDisk(Program& p);
// The chooser itself: the number of the chosen disk, 0 when cancelled with Esc. A companion
// names itself on row 1 with title.
int ChooseDiskNumber(Context& p, std::string_view title = {});
void GatherDiskEntries(Program& p);
void WriteDiskListFile(Program& p);
void PrintDiskList(Program& p);
// Sends the bytes of a printer-code text; false at the first malformed item.
bool SendPrinterCode(Program& p, std::string_view code);
void ShowDiskNames(Context& p);

}  // namespace qz9
