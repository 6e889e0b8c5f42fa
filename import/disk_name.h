// How an imported disk is named: its volume label as the naming prompt offers it, else the
// image's file name made into a disk name, and the series NAME-2, NAME-3 ... for a name that
// another disk holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reader/reader.h"

namespace qz9 {

// The label's first 8 characters as the naming prompt offers and accepts them (8 characters,
// blank-padded); nothing for a disk without a label, a label of blanks, or one the prompt
// refuses (a double quote, code 26, a deleted-record mark). list: sorted, label first.
std::optional<std::string> LabelDiskName(const EntryList& list);

// A disk name from an image's file name (the last part of its path): ".gz" taken off, then
// the last extension; in capitals, cut to 8 characters, each character a disk name cannot hold
// (outside codes 32 to 96, a double quote, anything not ASCII) made "_". 8 characters.
std::string FileDiskName(std::string_view fileName);

// The n-th name of the series (n from 2): the name without its trailing blanks, cut so that it
// and "-n" fit 8 characters (LONGNA-2, LONGN-10). 8 characters, blank-padded.
std::string SeriesName(std::string_view name8, int n);

// The name without its trailing blanks, as messages show it.
std::string ShownName(std::string_view name8);

}  // namespace qz9
