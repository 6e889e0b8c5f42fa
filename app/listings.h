// Listings: choosing a disk by name, one disk's list (gather, sort, save as its list
// file), showing and printing it, and the screen of all disk names.
#pragma once

#include <string>
#include <string_view>

namespace qz9 {

struct Context;
struct EntryList;

// qz9-read's chosen disk and the state of the print under way.
struct Listings {
  int ChosenDiskNumber = 0;
  std::string ChosenDiskName;
  bool CompressedCodeSent = false;
  // Set when the printer refused bytes during the print under way.
  bool printerFailed = false;
};

// The chooser for qz9-read: the chosen disk kept in l (nothing changed when cancelled).
void ChooseDisk(Context& p, Listings& l);
// The chooser itself: the number of the chosen disk, 0 when cancelled with Esc. A companion
// names itself on row 1 with title.
int ChooseDiskNumber(Context& p, std::string_view title = {});
// How a disk's list is shown: the record of the record file shown highlighted (0 for none),
// and whether Esc at a pause ends the showing.
struct DiskListView {
  int highlightRecord = 0;
  bool escapeEnds = false;
};
// The entries of disk diskNumber, named diskName, gathered from the open record file into
// list and shown page by page; the file is closed at the end. Pages before the highlighted
// record's page are passed without a pause. True when the user left with Esc.
bool GatherDiskEntries(Context& p, EntryList& list, int diskNumber, const std::string& diskName,
                       const DiskListView& view = {});
// Option 3: list sorted as asked, then saved as the list file on a drive the user names.
void WriteDiskListFile(Context& p, EntryList& list, const Listings& l);
// Option 5: the question, the printer prepared, list sorted by name and printed.
void PrintDiskList(Context& p, EntryList& list, Listings& l);
// Sends the bytes of a printer-code text; false at the first malformed item. Once the
// printer refuses bytes, printerFailed is set and nothing more is sent.
bool SendPrinterCode(Context& p, std::string_view code, bool& printerFailed);

// The printer opened and prepared for a list as a disk's list is printed: the compressed-print
// code (entry 7, else entry 8) and the 8-lines-per-inch code (entry 10), then, when no
// compressed code went out well formed, the request to set compressed print by hand.
// Failures are shown and the printer is closed again; Cancelled is Esc at the request.
enum class ListPrinter { Ready, Cancelled, Failed };
struct ListPrinterStart {
  ListPrinter outcome = ListPrinter::Failed;
  bool compressedCodeSent = false;
};
ListPrinterStart OpenListPrinter(Context& p, bool& printerFailed);
// Shown when the printer stops taking bytes in the middle of a list.
inline constexpr const char* PrinterStoppedText = "The printer stopped taking the listing; printing was given up.";
void ShowDiskNames(Context& p);

}  // namespace qz9
