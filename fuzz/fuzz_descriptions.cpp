// A disk's own descriptions: arbitrary bytes as DESCRIPT.ION and as FILE_ID.DIZ, read alone and
// through F6 on a disk's page. Every description taken is 1 to 36 printable PC characters
// under a non-empty name; F6 changes only bytes 20 to 65 of the disk's records and only
// where a description was blank.
//
// Input: byte 0 splits the rest (its value times the length over 256): the bytes before the
// split are DESCRIPT.ION, the bytes after it FILE_ID.DIZ.
#include <cstdint>
#include <string>

#include "cat/categories.h"
#include "fuzz/fuzz_program.h"
#include "testing/test_context.h"

using namespace qz9;

namespace {

bool Printable(const std::string& text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || b == 255) return false;
  }
  return true;
}

std::string Rec(const std::string& name12, const std::string& description) {
  std::string r = name12 + "DISK    " + std::string(10, ' ') + description;
  r.resize(66, ' ');
  return r + "01/02/99    10\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.size() * data[0] / 256;
  const std::string ion = rest.substr(0, split), diz = rest.substr(split);

  for (const DescriptionLine& line : ParseDescriptIon(ion)) {
    FUZZ_CHECK(!line.name.empty());
    FUZZ_CHECK(!line.text.empty() && line.text.size() <= 36);
    FUZZ_CHECK(Printable(line.text) && line.text.front() != ' ' && line.text.back() != ' ');
  }
  if (std::optional<std::string> title = FileIdDizTitle(diz)) {
    FUZZ_CHECK(!title->empty() && title->size() <= 36 && Printable(*title));
  }

  // The same files on drive A, read by F6 on a page of four rows.
  test::TestContext t;
  Context& p = t.p;
  p.ParameterTable.entry[Entry::DataFiles] = "QZ9";
  t.fs().AddDirectory("/a");
  p.machine.drives.MapFolder('A', "/a");
  t.fs().Put("/a/DESCRIPT.ION", ion);
  t.fs().Put("/a/FILE_ID.DIZ", diz);
  const std::string records = Rec("DISK        ", "") + Rec("README  .TXT", "") + Rec("A       .B  ", "Kept") +
                              Rec("SUB         ", "") + std::string("\\\x1A") + std::string(78, ' ') + "\r\n";
  std::string withLabel = records;
  withLabel.replace(20, 10, "Vol. Name ");
  t.fs().Put("/c/QZ9.dta", withLabel);
  t.fs().Put("/c/QZ9.dt2", "1\r\n4\r\n\"DISK     Double-Sided 9-sect 300K free    1    4\"\r\n\x1A");
  p.catalog.DiskIndex = ParseIndexFile(t.fs().files["/c/QZ9.dt2"]).index;
  FUZZ_CHECK(p.catalog.DiskIndex.diskCount == 1);
  t.keys().Press(64);  // F6
  t.keys().Type("A\x1b");
  EditDiskPage(p, 1, withLabel);
  const std::string after = test::ToString(t.fs().files["/c/QZ9.dta"]);
  FUZZ_CHECK(after.size() == withLabel.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const std::size_t at = i % RecordSize, record = i / RecordSize;
    if (at >= 30 && at < 66 && record < 4 && record != 2) {
      FUZZ_CHECK(Printable(std::string(1, after[i])));
      continue;
    }
    FUZZ_CHECK(after[i] == withLabel[i]);
  }
  return 0;
}
