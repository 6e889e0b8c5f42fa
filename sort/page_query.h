// The Find program's query language (find/query.*, find/search.*) as the HTML page's script,
// so that the page's search box finds what qz9-find finds.
#pragma once

namespace qz9 {

// Defines KoravelQuery in the page: KoravelQuery.parse(text) gives {terms} or {error};
// KoravelQuery.prepare(row) makes a row searchable; KoravelQuery.matches(query, prepared).
// A row for prepare: {name, base, disk, category, texts, size, date}: the name as DOS writes
// it, base the length of its part before the extension's dot (-1 when it has no extension),
// the disk name, the category, the texts a plain word is looked for in (the name, category,
// description, and for a deeper row its path and long name), the size text ("1424K", "" when
// blank) or a number of bytes, and the ISO date ("" when none).
extern const char* const PageQueryScript;

}  // namespace qz9
