// The Find program's query: words read into terms, and the wildcard match they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/text/wildcard.h"

namespace qz9 {

enum class Comparison { Less, LessOrEqual, Equal, GreaterOrEqual, Greater };

struct QueryTerm {
  enum class Kind {
    Text,      // found anywhere in the file name, the category or the description
    Name,      // a file-name pattern
    Disk,      // disk:PATTERN
    Category,  // cat:PATTERN
    Size,      // size>N ...
    Date,      // date>D ...
  };
  Kind kind = Kind::Text;
  bool exclude = false;  // -WORD
  // Text and patterns: PC bytes, letters A to Z in upper case.
  std::string text;
  Comparison comparison = Comparison::Equal;
  std::int64_t size = 0;  // bytes
  // The period a date names, as year * 10000 + month * 100 + day, both days included.
  int firstDay = 0;
  int lastDay = 0;
  friend bool operator==(const QueryTerm&, const QueryTerm&) = default;
};

struct Query {
  std::vector<QueryTerm> terms;  // a record must match every term
};

struct QueryParse {
  std::optional<qz9::Query> query;
  std::string error;  // why the query cannot be read (PC bytes), when it cannot
};

// The most terms a query may hold: a search costs terms times records.
inline constexpr std::size_t MaxQueryTerms = 1000;

// Reads a query typed as PC bytes: words separated by blanks, "phrases" in quotes. A word
// given again is one term; more than MaxQueryTerms different ones cannot be read.
QueryParse ParseQuery(std::string_view text);

// Letters a to z in upper case; every other byte as it is.
std::string UpperAscii(std::string_view text);

}  // namespace qz9
