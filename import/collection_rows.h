// The import's side of the collection file: the deep read of an image and its identity, made
// into the rows of the disk it was added to, merged into or found unchanged as; the test for
// an image that a disk already catalogued was read from.
#pragma once

#include <optional>
#include <string>

#include "platform/disk/deep_reader.h"
#include "platform/disk/diskette.h"
#include "store/collection_file.h"

namespace qz9 {

struct Store;

// The fingerprint of disk d's records as the open record file holds them now.
std::string ListingNow(const Store& p, int d);
// Whether the disk named name8 has rows in the collection file that count (nothing to
// write for it). False where there is no collection file.
bool RowsCurrent(Store& p, std::string_view name8);
// Whether the disk's rows were read from the image at imagePath (made absolute) when it held
// other bytes than sha256 says it holds now: the root the records hold is the same, but the
// folders below it or the files' bytes are not.
bool ImageChangedSince(Store& p, std::string_view name8, const std::string& imagePath, const std::string& sha256);
// Whether the collection file says disk name8 was read from the image at imagePath.
bool ReadFromImage(Store& p, std::string_view name8, const std::string& imagePath);
// The name (8 characters) of a catalogued disk with current rows whose image has this
// SHA-256; nothing when there is none.
std::optional<std::string> DiskOfSameImage(Store& p, const std::string& sha256);

// The image a disk's stored path names (a file; an archive's path, "/" and a member's, "#2"
// after it for the second member of one name); nothing when it is not there.
std::optional<ImageSource> StoredImage(HostFs& fs, const std::string& path);

// Fills, in the open record file, the blank description of each of the disk's records that
// is an archive holding a FILE_ID.DIZ: its first line, cut to the field.
void FillArchiveDescriptions(Store& p, std::string_view name8, const std::vector<DeepRow>& rows);

}  // namespace qz9
