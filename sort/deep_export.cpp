// The collection file's rows written by qz9-sort: as lines of their own, and grouped by content.
#include "platform/text/shown_text.h"
#include "sort/deep_export.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "app/context.h"
#include "sort/export.h"
#include "sort/pc_text.h"
#include "sort/report.h"
#include "reader/reader.h"
#include "sort/sort_records.h"
#include "store/collection_rows.h"
#include "store/record_text.h"
#include "store/store.h"

namespace qz9 {

namespace {

// Joins the records back into one run of bytes, the reverse of RecordsOf: record n starts at (n -
// 1) * RecordSize.
Bytes RecordBytes(const std::vector<CatalogRecord>& records) {
  Bytes bytes;
  bytes.reserve(records.size() * RecordSize);
  for (const CatalogRecord& r : records) bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  return bytes;
}


// The page's columns: the path beside the name; the long name and a row's own description
// (not "in ..." ) searched but not shown.
const PageLayout& DeepPageLayout() {
  // The ten keys of the second list stand in the same order as the ten cells DeepOutput hands to
  // AppendPageRow, so a column added or moved here has to change there too.
  static const PageLayout layout{{{"name", "Name", 14},
                                  {"path", "Path", 30},
                                  {"disk", "Disk", 10},
                                  {"category", "Category", 12},
                                  {"description", "Description", 30},
                                  {"date", "Date", 11},
                                  {"size", "Size", 9},
                                  {"kind", "Kind", 6}},
                                 {"name", "path", "disk", "category", "description", "date", "size", "kind",
                                  "long_name", "own_description"},
                                 {"name", "category", "own_description", "path", "long_name"}};
  return layout;
}

}  // namespace

// The fingerprints combine the Context's DiskIndex with the snapshot's records, so both must come
// from the same ReadCatalogSnapshot call.
DeepSnapshot ReadDeepSnapshot(Context& p, const CatalogSnapshot& snapshot) {
  DeepSnapshot deep;
  CollectionFile* file = OpenCollection(p, false);
  if (!file) return deep;
  const std::map<std::string, std::string> fingerprints =
      DiskFingerprints(p.catalog.DiskIndex, RecordBytes(snapshot.records));
  deep.rows = file->CurrentRows(fingerprints);
  for (CollectionDisk& d : file->Disks()) {
    auto at = fingerprints.find(d.name);
    // A disk is kept only when the listing stored with it equals the fingerprint of the
    // catalogue's disk of that name. One that differs or is gone is left out, and its image path
    // is then not shown.
    if (at != fingerprints.end() && at->second == d.listing) deep.disks.emplace(d.name, std::move(d));
  }
  return deep;
}

// Entry i stands for record i + 1 as far as the records go; the deeper rows follow. The entries
// point into deep.rows, so deep must outlive them and its rows must stay unchanged.
std::vector<DeepEntry> DeepEntries(const CatalogSnapshot& snapshot, const DeepSnapshot& deep) {
  const Bytes bytes = RecordBytes(snapshot.records);
  const RowHolders holders = MatchRowsToRecords(deep.rows, bytes, static_cast<int>(snapshot.records.size()));
  auto imageOf = [&](const std::string& disk) {
    auto at = deep.disks.find(disk);
    return at == deep.disks.end() ? std::string() : at->second.image.path;
  };
  std::vector<DeepEntry> entries;
  entries.reserve(snapshot.records.size() + deep.rows.size());
  for (std::size_t i = 0; i < snapshot.records.size(); ++i) {
    DeepEntry e;
    e.record = snapshot.records[i];
    // Records are numbered from 1 here and the loop from 0. A record without a root row gets no
    // row or image, which is why later code tests row before using it.
    auto at = holders.rootRowOf.find(static_cast<int>(i) + 1);
    if (at != holders.rootRowOf.end()) {
      const CollectionRow& c = deep.rows[static_cast<std::size_t>(at->second)];
      e.row = &c.row;
      e.image = imageOf(c.disk);
    }
    entries.push_back(std::move(e));
  }
  for (std::size_t i = 0; i < deep.rows.size(); ++i) {
    const CollectionRow& c = deep.rows[i];
    // Root rows were paired with their records above; one that matches no record appears in no
    // entry.
    if (!IsDeeper(c.row)) continue;
    DeepEntry e;
    // A deeper row has no catalogue record, so one is made for it, and selecting and sorting can
    // treat both sorts of entry alike.
    e.record = DeeperRecord(c.row, holders.diskOf[i]);
    e.row = &c.row;
    e.deeper = true;
    e.image = imageOf(c.disk);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<int> SelectDeep(const std::vector<DeepEntry>& entries, const Selection& selection, bool content,
                            std::vector<std::size_t>* groupStarts) {
  // The records are copied in entry order, so the indexes SelectRecords returns are valid for
  // entries as well.
  std::vector<CatalogRecord> records;
  records.reserve(entries.size());
  for (const DeepEntry& e : entries) records.push_back(e.record);
  Selection chosen = selection;
  // Copies are found by SHA-256 below, so the selection's own duplicates choice is switched off.
  // The rest of the selection still applies, and a copy it leaves out is not counted.
  if (content) chosen.duplicates = false;
  std::vector<int> order = SelectRecords(records, chosen);
  if (!content) return order;
  // Files with a SHA-256, by it: kept when their disks are more than one.
  std::unordered_map<std::string, std::vector<int>> bySha;
  for (int i : order) {
    const DeepEntry& e = entries[static_cast<std::size_t>(i)];
    // This test also ensures that every group member has a row, which the sorting below and the
    // group heading in DeepOutput use without testing.
    if (e.row && !e.row->directory && !e.row->sha256.empty()) bySha[e.row->sha256].push_back(i);
  }
  struct Group {
    std::uint64_t wasted = 0;
    std::string sha256;
    std::vector<int> members;
  };
  std::vector<Group> groups;
  for (auto& [sha, members] : bySha) {
    // Three copies on one disk give a set of one name and are dropped; two on one disk and one on
    // another give two names, and all three stay.
    std::set<std::string> disks;
    for (int i : members) disks.insert(std::string(entries[static_cast<std::size_t>(i)].record.diskName()));
    if (disks.size() < 2) continue;
    const std::uint64_t size = entries[static_cast<std::size_t>(members[0])].row->size;
    std::sort(members.begin(), members.end(), [&](int a, int b) {
      const DeepEntry &ea = entries[static_cast<std::size_t>(a)], &eb = entries[static_cast<std::size_t>(b)];
      if (ea.record.diskName() != eb.record.diskName()) return ea.record.diskName() < eb.record.diskName();
      return ea.row->path < eb.row->path;
    });
    // All copies but one count as wasted: three copies of 1,000 bytes waste 2,000.
    groups.push_back({size * (members.size() - 1), sha, members});
  }
  // Largest waste first. The hash settles ties, because the unordered map hands over its groups in
  // no fixed order.
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.wasted != b.wasted) return a.wasted > b.wasted;
    return a.sha256 < b.sha256;
  });
  std::vector<int> grouped;
  for (const Group& g : groups) {
    // Taken before the members are added, this is the position of the group's first member: groups
    // of 3 and 2 start at 0 and 3.
    if (groupStarts) groupStarts->push_back(grouped.size());
    grouped.insert(grouped.end(), g.members.begin(), g.members.end());
  }
  return grouped;
}

std::string DeepOutput(const std::vector<DeepEntry>& entries, const Selection& selection, bool content,
                       OutputFormat format, const std::string& date, CsvCells cells) {
  std::vector<std::size_t> starts;
  const std::vector<int> order = SelectDeep(entries, selection, content, &starts);
  std::string out;
  if (format == OutputFormat::Csv) out += CollectionCsvHeader(false);
  std::size_t group = 0;
  std::string rows;
  std::set<std::string> disks;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const DeepEntry& e = entries[static_cast<std::size_t>(order[k])];
    switch (format) {
      case OutputFormat::Text:
        // With starts 0 and 3 and five rows, the heading at k = 0 counts 3 - 0 = 3 copies, and the
        // last one, at k = 3, runs to the end of order and counts 2.
        if (content && group < starts.size() && starts[group] == k) {
          const std::size_t end = group + 1 < starts.size() ? starts[group + 1] : order.size();
          const std::uint64_t size = e.row->size, copies = end - k;
          if (k > 0) out += '\n';
          out += std::to_string(copies) + " copies of " + GroupedDigits(size) + " bytes, " + GroupedDigits(size * (copies - 1)) +
                 " bytes wasted: " + e.row->sha256 + "\n";
          ++group;
        }
        AppendCp437(out, RecordLine(e.record));
        if (e.deeper && e.row) out += " " + ShownText(e.row->path);
        out += '\n';
        break;
      case OutputFormat::Csv: AppendCollectionCsv(out, e.record, e.row, e.deeper, nullptr, e.image, cells); break;
      case OutputFormat::JsonLines: AppendCollectionJson(out, e.record, e.row, e.deeper, nullptr, e.image); break;
      case OutputFormat::Html: {
        ExportFields f = FieldsOf(e.record);
        std::string path = e.row ? e.row->path : "", longName = e.row ? e.row->longName : "";
        std::string own = f.description;
        if (e.deeper && e.row) {
          own = e.row->description;
          // A deeper row without a description shows its holder text instead, while own stays
          // empty, so that text is not searched as a description.
          f.description = e.row->description.empty() ? HolderText(*e.row) : e.row->description;
          f.date = TimeDay(e.row->time) ? e.row->time.substr(0, 10) : "";
          f.size = std::to_string(e.row->size);
          f.kind = e.row->directory ? "dir" : "file";
        }
        AppendPageRow(rows, {&f.name, &path, &f.disk, &f.category, &f.description, &f.date, &f.size, &f.kind,
                             &longName, &own},
                      NameBase(e.record));
        disks.insert(f.disk);
        break;
      }
      // Nothing is written for this format, so the result is an empty string.
      case OutputFormat::Records: break;
    }
  }
  // The page is put together last because its summary needs the number of disks, which is known
  // only after all rows have been gone through.
  if (format == OutputFormat::Html) {
    const std::string summary = date + ": " + std::to_string(order.size()) + " files at every depth on " +
                                std::to_string(disks.size()) + " disks, " + PcLineToUtf8(SelectionWords(selection));
    return HtmlPageOf(DeepPageLayout(), "KORAVEL file catalog", "KORAVEL file catalog, " + date, summary, order.size(),
                      rows);
  }
  return out;
}

}  // namespace qz9
