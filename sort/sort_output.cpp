// The output's bytes and the checks of its file name.
#include "sort/sort_output.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/context.h"
#include "store/store.h"
#include "sort/export.h"
#include "sort/report.h"

namespace qz9 {

namespace {

// The same host file: the same path, or the same file reached another way (links, a folder
// mapped twice).
bool SameHostFile(const std::string& a, const std::string& b) {
  // Equal paths match without asking the host, which also covers a file that does not exist yet.
  if (a == b) return true;
  std::error_code error;
  // With the error code a missing file does not throw; a failed comparison counts as a different
  // file.
  return std::filesystem::equivalent(a, b, error) && !error;
}

bool DosNameCharacter(char c) {
  auto b = static_cast<unsigned char>(c);
  // The cast comes first because isalnum is undefined for negative values. Codes from 128 up are
  // all accepted, as PC characters.
  if (std::isalnum(b) || b >= 128) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

}  // namespace

std::optional<OutputFormat> FormatOfLetter(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'T': return OutputFormat::Text;
    case 'C': return OutputFormat::Csv;
    case 'J': return OutputFormat::JsonLines;
    case 'H': return OutputFormat::Html;
    case 'R': return OutputFormat::Records;
    default: return std::nullopt;
  }
}

// The letters stand in the enum's order, so Csv, value 1, gives C. A new format must be added at
// the same place here and in FormatOfWord's list.
char LetterOf(OutputFormat format) { return "TCJHR"[static_cast<int>(format)]; }

std::optional<OutputFormat> FormatOfWord(const std::string& word) {
  static const char* const Words[] = {"text", "csv", "jsonl", "html", "records"};
  // The index is the enum value itself, from 0, unlike the sort keys, which begin at 1.
  for (int i = 0; i < 5; ++i)
    if (word == Words[i]) return static_cast<OutputFormat>(i);
  return std::nullopt;
}

std::string FormatWords(OutputFormat format) {
  switch (format) {
    case OutputFormat::Text: return "Text report";
    case OutputFormat::Csv: return "CSV, for spreadsheets";
    case OutputFormat::JsonLines: return "JSON lines";
    case OutputFormat::Html: return "HTML page";
    case OutputFormat::Records: return "Record-file copy";
  }
  return {};
}

OutputBytes MakeOutput(const CatalogSnapshot& snapshot, const Selection& selection, OutputFormat format,
                       const std::string& date, bool stream, CsvCells cells) {
  OutputBytes out;
  if (format == OutputFormat::Records) {
    // Returns before the selection is looked at: the copy holds all the snapshot's records, and
    // the count says so.
    out.bytes = RecordCopy(snapshot.records);
    out.records = static_cast<long>(snapshot.records.size());
    return out;
  }
  // The result is a list of indices into snapshot.records, not copies, so each writer below needs
  // the same record vector with it.
  std::vector<int> order = SelectRecords(snapshot.records, selection);
  out.records = static_cast<long>(order.size());
  auto bytesOf = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  switch (format) {
    case OutputFormat::Text: {
      // ReportBody gets the key the records were selected with; its per-disk lines depend on that
      // order.
      std::vector<std::string> lines = ReportPages(ReportBody(snapshot.records, order, selection.by), selection, date);
      out.bytes = stream ? bytesOf(ReportUtf8(lines)) : ReportFileBytes(lines);
      break;
    }
    case OutputFormat::Csv: out.bytes = bytesOf(CsvFile(snapshot.records, order, cells)); break;
    case OutputFormat::JsonLines: out.bytes = bytesOf(JsonLinesFile(snapshot.records, order)); break;
    case OutputFormat::Html: out.bytes = bytesOf(HtmlPage(snapshot.records, order, selection, date)); break;
    // Handled above; the case is here so that the switch names each format.
    case OutputFormat::Records: break;
  }
  return out;
}

bool IsDosFileName(const std::string& dosName) {
  DosName n = SplitDosName(dosName);
  // Drive 0 means the name had no drive letter and is accepted.
  if (n.drive == '?' || (n.drive != 0 && (n.drive < 'A' || n.drive > 'H'))) return false;
  const std::string& name = n.name;
  std::size_t dot = name.find('.');
  // Splits at the first dot. In "A.B.C" the extension becomes "B.C", short enough, but its dot is
  // then refused as a character.
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // Refuses a name that ends in its dot, such as "NAME.", while "NAME" alone passes.
  if (dot != std::string::npos && extension.empty()) return false;
  for (char c : base + extension)
    if (!DosNameCharacter(c)) return false;
  return true;
}

bool IsCatalogFile(Context& p, const std::string& dosName) {
  Drives& drives = p.machine.drives;
  DosName target = SplitDosName(dosName);
  // A name without a drive means the current one. The same rule is applied to the catalogue's
  // names below, so "X.DAT" and "A:X.DAT" can be compared while A is current.
  const char targetDrive = target.drive ? target.drive : drives.Current();
  for (const std::string& own : CatalogFileNames(p)) {
    DosName n = SplitDosName(own);
    const char drive = n.drive ? n.drive : drives.Current();
    if (drive == targetDrive && SameDosName(n.name, target.name)) return true;
    // Two drive letters may be mapped to one folder.
    std::optional<std::string> ownFolder = drives.FolderOf(drive), targetFolder = drives.FolderOf(targetDrive);
    // FolderOf may give nothing for a drive; the comparison is then skipped and the drive letters
    // alone decide.
    if (ownFolder && targetFolder && SameHostFile(*ownFolder, *targetFolder) && SameDosName(n.name, target.name))
      return true;
  }
  return false;
}

bool IsCatalogHostFile(Context& p, const std::string& hostPath) {
  Drives& drives = p.machine.drives;
  const std::filesystem::path target(hostPath);
  std::string folder = target.parent_path().string();
  // A bare file name has an empty parent path, which could not be compared with a folder; "."
  // stands for the current one.
  if (folder.empty()) folder = ".";
  for (const std::string& own : CatalogFileNames(p)) {
    // The first test finds an existing file under another path, such as a link, whatever its name.
    if (std::optional<std::string> ownPath = drives.HostPath(own))
      if (SameHostFile(*ownPath, hostPath)) return true;
    // A name of the catalogue's in its folder, in any letter case, is the catalogue's even
    // before it exists: another spelling would make the name ambiguous.
    DosName n = SplitDosName(own);
    std::optional<std::string> ownFolder = drives.FolderOf(n.drive ? n.drive : drives.Current());
    if (ownFolder && SameHostFile(*ownFolder, folder) && SameDosName(n.name, target.filename().string())) return true;
  }
  // On a diskette drive the catalogue lives inside an image: that file is never written over.
  DosName data = SplitDosName(RecordFileName(p));
  const char drive = data.drive ? data.drive : drives.Current();
  // Every image of that drive is compared, not just one.
  for (const ImageSource& image : drives.Images(drive))
    if (SameHostFile(image.path, hostPath)) return true;
  return false;
}

}  // namespace qz9
