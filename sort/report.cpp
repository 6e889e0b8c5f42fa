// The report's lines and pages.
#include "sort/report.h"

#include "store/record_text.h"
#include "store/store.h"
#include "sort/pc_text.h"

namespace qz9 {

namespace {

// Turns selected catalogue records into report text in three stages. ReportBody makes one line for
// each index it is given and adds the totals, ReportPages cuts that body into pages under
// headings, and ReportFileBytes or ReportUtf8 encodes the finished lines. Up to that last stage a
// character is one byte, so a string's size is also its width in columns. The layout rests on
// this, and on Printable replacing control codes one for one. The functions share no state: the
// caller passes the same selection and order along.
constexpr char FormFeed = '\f';
const std::string TitleText = "KORAVEL FILE CATALOG";

// Codes below 32 would break the lines and pages (or reach the printer as commands).
std::string Printable(std::string_view text) {
  std::string s(text);
  // The cast matters where char is signed: codes from 128 up would be negative there, count as
  // below 32 and be blanked.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return s;
}

std::string RightJustify(const std::string& text, std::size_t width) {
  // Text already as wide as the field comes back uncut; without that test the unsigned subtraction
  // would wrap round. "Size" in 6 columns gets two blanks before it.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string TotalsText(const RecordTotals& t) {
  return std::to_string(t.files) + " files, " + std::to_string(t.bytes) + " bytes";
}

}  // namespace

std::string SortWords(SortKey by) {
  switch (by) {
    case SortKey::Name: return "File name, then disk";
    case SortKey::Disk: return "Disk, label, then file name";
    case SortKey::Category: return "Category, then file name";
    case SortKey::Extension: return "Extension, then file name";
    case SortKey::Date: return "Date, oldest first";
    case SortKey::Size: return "Size, largest first";
  }
  return {};
}

std::string SelectionWords(const Selection& selection) {
  static constexpr const char* By[] = {"by file name", "by disk", "by category", "by extension", "by date", "by size"};
  // SortKey counts from 1 and By from 0, so disk, key 2, reads By[1]. The table must keep the
  // order of the keys, and a key outside 1 to 6 would read beyond it.
  std::string words = By[static_cast<int>(selection.by) - 1];
  std::string_view disks = TrimTrailing(selection.disks), category = TrimTrailing(selection.category);
  words += disks.empty() ? ", all disks" : ", disks " + std::string(disks);
  words += category.empty() ? ", all categories" : ", category " + std::string(category);
  if (selection.duplicates) words += ", on more than one disk";
  return Printable(words);
}

std::string ReportLine(const CatalogRecord& r, std::size_t descriptionWidth) {
  // The description stands at column 34 of the record line, 36 characters wide.
  constexpr std::size_t DescriptionAt = 33;
  std::string line = RecordLine(r);
  // The description's tail is cut out of the finished line, so the date and size move left. With
  // 31 characters kept, erase(64, 5) turns a line of 85 into one of 80.
  if (descriptionWidth < DescriptionWidth) line.erase(DescriptionAt + descriptionWidth, DescriptionWidth - descriptionWidth);
  return Printable(line);
}

std::string ColumnHeadings(std::size_t descriptionWidth) {
  // The widths repeat those of the record line: 12, 8, 10, 36, 8 and 6 with five blanks make 85,
  // which is ReportWidth.
  return Fit("File name", 12) + " " + Fit("Disk", 8) + " " + Fit("Category", 10) + " " +
         Fit("Description", descriptionWidth) + " " + Fit("Date", 8) + " " + RightJustify("Size", 6);
}

std::string TitleLine(const Selection& selection, const std::string& date, int page, int width) {
  std::string left = TitleText + "  " + SelectionWords(selection);
  std::string right = Printable(date);
  if (page > 0) right += "  Page " + std::to_string(page);
  const std::size_t w = static_cast<std::size_t>(width);
  // When the right part and two blanks do not fit, the left part stands alone, cut or filled to
  // the width. This also keeps the unsigned subtractions below from wrapping.
  if (right.size() + 2 > w) return Fit(left, w);
  // The words give way to the date and page. With a width of 85 and 16 characters at the right,
  // the left part is cut to 67 and two blanks remain between them.
  if (left.size() + 2 + right.size() > w) left.resize(w - 2 - right.size());
  return left + std::string(w - left.size() - right.size(), ' ') + right;
}

std::vector<std::string> ReportBody(const std::vector<CatalogRecord>& records, const std::vector<int>& order,
                                    SortKey by, std::size_t descriptionWidth) {
  std::vector<std::string> body;
  body.reserve(order.size() + 2);
  const bool perDisk = by == SortKey::Disk;
  std::vector<int> diskLines;
  auto closeDisk = [&] {
    // Lets the call after the loop do nothing for the other sort orders, where diskLines stays
    // empty, and for an empty order.
    if (diskLines.empty()) return;
    const CatalogRecord& r = records[static_cast<std::size_t>(diskLines.front())];
    // Thirteen blanks, the file name's 12 and its separator, put the disk name under the Disk
    // column.
    body.push_back(std::string(13, ' ') + Printable(TrimTrailing(r.diskName())) + ": " +
                   TotalsText(TotalsOf(records, diskLines)));
    diskLines.clear();
  };
  for (int i : order) {
    const CatalogRecord& r = records[static_cast<std::size_t>(i)];
    // Only neighbours are compared, so the order must already be grouped by disk; otherwise one
    // disk would get several count lines.
    if (perDisk && !diskLines.empty() && records[static_cast<std::size_t>(diskLines.front())].diskName() != r.diskName())
      closeDisk();
    body.push_back(ReportLine(r, descriptionWidth));
    if (perDisk) diskLines.push_back(i);
  }
  // The last disk has no following record to close it.
  closeDisk();
  RecordTotals totals = TotalsOf(records, order);
  body.emplace_back();
  body.push_back(TotalsText(totals) + " on " + std::to_string(totals.disks) + " disks");
  return body;
}

std::vector<std::string> ReportPages(const std::vector<std::string>& body, const Selection& selection,
                                     const std::string& date) {
  std::vector<std::string> lines;
  // Rounds up: 60 body lines give one page, 61 give two.
  const std::size_t pages = (body.size() + ReportPageLines - 1) / ReportPageLines;
  lines.reserve(body.size() + pages * 3);
  // An empty body still yields one page, with its headings alone.
  for (std::size_t page = 0; page < std::max<std::size_t>(pages, 1); ++page) {
    std::string title = TitleLine(selection, date, static_cast<int>(page) + 1, ReportWidth);
    // The form feed shares the title's string instead of taking a line of its own, which makes
    // that string one byte longer than ReportWidth.
    lines.push_back(page == 0 ? title : std::string(1, FormFeed) + title);
    lines.push_back(ColumnHeadings());
    lines.push_back(std::string(ReportWidth, '='));
    const std::size_t from = page * ReportPageLines;
    for (std::size_t i = from; i < std::min(body.size(), from + ReportPageLines); ++i) lines.push_back(body[i]);
  }
  return lines;
}

Bytes ReportFileBytes(const std::vector<std::string>& lines) {
  Bytes out;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  out.reserve(size);
  for (const std::string& line : lines) {
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

std::string ReportUtf8(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    std::string_view text = line;
    // The form feed goes out as it is and only the rest is converted, so the page break does not
    // depend on how the conversion treats a control code.
    if (!text.empty() && text.front() == FormFeed) {
      out += FormFeed;
      text.remove_prefix(1);
    }
    out += PcLineToUtf8(text);
    out += '\n';
  }
  return out;
}

}  // namespace qz9
