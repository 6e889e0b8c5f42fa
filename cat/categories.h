// Add Categories: a category and a description for each file of a disk, typed row by row
// and saved record by record in place in the record file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"
#include "store/catalog.h"
#include "platform/description_files.h"
#include "platform/options.h"

namespace qz9 {

inline constexpr const char* CategoriesTitle = "KORAVEL  Add Categories";
inline constexpr int CategoryWidth = static_cast<int>(RecordLayout::Category.width);
// Record offsets of the two fields this program changes: the category and the description.
inline constexpr int CategoryOffset = static_cast<int>(RecordLayout::Category.offset);
inline constexpr int DescriptionOffset = static_cast<int>(RecordLayout::Description.offset);
inline constexpr int FieldsEnd = static_cast<int>(RecordLayout::Description.offset + RecordLayout::Description.width);
inline const std::string SubdirectoryCategory = "Subdir.   ";
inline constexpr const char* ChangedElsewhereText = "This entry was changed by another program.";

const ProgramInfo& CategoriesProgramInfo();
// The program: its start, the chooser and a disk's page in turn, and the way back to the
// 'Disk Read' program when the chooser is left with Esc.
void RunCategories(Context& p);

// The categories that label and subdirectory rows keep, and that no other row may take.
bool IsFixedCategory(std::string_view category10);

// One row of a disk's page: a record of the disk as read, and the texts on the screen.
struct PageRow {
  int record = 0;
  std::string loaded;       // the record's bytes as read (82, fewer for a short last record)
  std::string category;     // 10 characters
  std::string description;  // 36 characters
  bool fixed = false;       // a label or subdirectory row: its category cannot change
  bool Changed() const;
};

// The rows of disk name8 in record-number order, record n's bytes from bytesOf(n) (fewer than 82
// for a short last record, none past the end): the range of the index entry widened over
// neighbours of the same disk, the whole file when the range is empty; deleted records,
// markers and other disks' records left out.
std::vector<PageRow> GatherPageRows(const std::function<std::string(int)>& bytesOf, const DiskIndexEntry& disk,
                                    std::string_view name8, int recordCount);
// The same from a record file's bytes.
std::vector<PageRow> GatherPageRows(const std::string& records, const DiskIndexEntry& disk, std::string_view name8,
                                    int recordCount);
// The same from the record file as it is now, under the caller's hold: the entry's range read
// alone (the records beside it read as the widening asks for them), the whole file only for
// an entry without a range. Nothing when the file cannot be read.
std::optional<std::vector<PageRow>> ReadPageRows(Context& p, const DiskIndexEntry& disk, std::string_view name8);
// A row made from a record's bytes (short ones padded with blanks).
PageRow MakePageRow(int record, const std::string& bytes);

// Every category in use in the catalogue (blank and fixed ones left out), sorted by its
// bytes, with its number of records.
struct CategoryCount {
  std::string category;  // 10 characters
  int records = 0;
};
std::vector<CategoryCount> CategoriesInUse(const std::string& records, int recordCount);
// The framed list over the page, the bar on current when listed: the chosen category, or
// nothing after Esc.
std::optional<std::string> ChooseCategory(Context& p, const std::vector<CategoryCount>& list,
                                          const std::string& current);

// Why a row was not saved, as its "Not saved:" line says it: its record could not be read
// again, or the write in place gave result.
std::string RecordReadFailure(Context& p);
std::string RecordWriteFailure(Context& p, WriteResult result);

// A disk's page: the rows, the cursor and every key, until Esc. The disk is entry disk of
// the index as just loaded, and rows its records read with it (GatherPageRows).
void EditDiskPage(Context& p, int disk, std::vector<PageRow> rows);
// The same, the rows gathered from the record file's bytes.
void EditDiskPage(Context& p, int disk, const std::string& records);

}  // namespace qz9
