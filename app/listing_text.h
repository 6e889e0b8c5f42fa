// Small text helpers shared by the listing screens.
#pragma once

#include <string>
#include <string_view>

// Fit: the catalogue's fixed-width text rule, shared with its records.
#include "store/store.h"

namespace qz9 {

struct Context;
struct Listings;

// The chosen disk's 38-character index text.
std::string ChosenDiskText(const Context& p, const Listings& l);

// A failure the user must see: the text centred on row, then the pause at the bottom.
void ShowFault(Context& p, int row, std::string_view text);

}  // namespace qz9
