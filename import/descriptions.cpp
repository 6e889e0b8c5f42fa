// A disk's own descriptions, by the readers of DESCRIPT.ION and FILE_ID.DIZ that qz9-cat uses.
#include "import/descriptions.h"

#include "platform/description_files.h"
#include "platform/text/wildcard.h"

namespace qz9 {

std::string DiskDescriptions::ForFile(std::string_view fileName12) const {
  auto it = files.find(UpperAscii(DosNameOf(fileName12)));
  return it == files.end() ? std::string() : it->second;
}

DiskDescriptions DescriptionsOf(const std::optional<Bytes>& descriptIon, const std::optional<Bytes>& fileIdDiz) {
  DiskDescriptions d;
  if (descriptIon)
    // Names are matched without regard to case; the first line naming a file wins.
    for (const DescriptionLine& line : ParseDescriptIon(std::string(descriptIon->begin(), descriptIon->end())))
      d.files.emplace(UpperAscii(line.name), line.text);
  if (fileIdDiz)
    if (std::optional<std::string> title = FileIdDizTitle(std::string(fileIdDiz->begin(), fileIdDiz->end())))
      d.disk = *title;
  return d;
}

}  // namespace qz9
