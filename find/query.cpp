// Reading a query: words and phrases, the keywords disk:, cat:, size and date, exclusions.
#include "find/query.h"

#include <algorithm>
#include <limits>

#include "store/record_text.h"
#include "platform/cp437.h"

namespace qz9 {

namespace {

// Turns the typed query into terms that a search can test against records. ParseQuery() has
// SplitWords() cut the text at blanks outside quotes, then ReadTerm() decides from each word's
// prefix, quotes and wildcards what kind of term it is, with ReadSize() and ReadPeriod() reading
// the values. The first word that cannot be read ends the work with a reason and no query.
// WildcardMatch() and Utf8ToCp437() stand apart from this path: one tests patterns during the
// search, the other converts text to PC bytes.
struct Word {
  std::string text;          // without its quotes
  bool exclude = false;      // it began with "-"
  bool phrase = false;       // it began with a quote
  // Unlike phrase, this does not switch off the keywords: disk:"MY DISK" is quoted but still a
  // disk term, with the blank in its pattern.
  bool quoted = false;       // a quote anywhere in it
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The comparison at the front of text and its length (0 when there is none).
std::size_t ReadComparison(std::string_view text, Comparison& comparison) {
  // The two-character signs are tried first; otherwise ">=5" would be read as ">" with the value
  // "=5".
  if (StartsWith(text, ">=")) return comparison = Comparison::GreaterOrEqual, 2;
  if (StartsWith(text, "<=")) return comparison = Comparison::LessOrEqual, 2;
  if (StartsWith(text, ">")) return comparison = Comparison::Greater, 1;
  if (StartsWith(text, "<")) return comparison = Comparison::Less, 1;
  if (StartsWith(text, "=")) return comparison = Comparison::Equal, 1;
  return 0;
}

// Digits followed by nothing, K or M (already in upper case).
std::string ReadSize(std::string_view number, std::int64_t& bytes) {
  std::int64_t unit = 1;
  if (!number.empty() && (number.back() == 'K' || number.back() == 'M')) {
    unit = number.back() == 'K' ? 1024 : 1048576;
    number.remove_suffix(1);
  }
  // This also catches a K or M with no digits before it.
  if (number.empty()) return "a size is a number of bytes, or of K or M (size>100K)";
  std::int64_t value = 0;
  for (char c : number) {
    if (!IsDigit(c)) return "a size is a number of bytes, or of K or M (size>100K)";
    const int digit = c - '0';
    // Tested before multiplying, so the value itself never overflows. The test after the loop does
    // the same for the unit: 8796093022207M still fits, one M more does not.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return "that size is too large";
    value = value * 10 + digit;
  }
  if (value > std::numeric_limits<std::int64_t>::max() / unit) return "that size is too large";
  bytes = value * unit;
  return "";
}

// One to count digits at text[at]; -1 when there are none or more.
int ReadNumber(std::string_view text, std::size_t& at, std::size_t most) {
  std::size_t start = at;
  int value = 0;
  while (at < text.size() && IsDigit(text[at]) && at - start < most) value = value * 10 + (text[at++] - '0');
  // A digit left over means the number is too long: "19875" is refused as a year, not read as 1987
  // with a 5 behind it.
  if (at == start || (at < text.size() && IsDigit(text[at]))) return -1;
  return value;
}

// A year (1987, or 87 for 1987 and 07 for 2007), a month (1987-06) or a day (1987-06-14):
// the first and last day of that period.
bool ReadPeriod(std::string_view text, int& firstDay, int& lastDay) {
  std::size_t at = 0;
  const std::size_t yearStart = at;
  int year = ReadNumber(text, at, 4);
  if (year < 0) return false;
  // Two digits from 80 to 99 fall in the 1900s and 00 to 79 in the 2000s, so 79 is 2079. One or
  // three digits are refused.
  if (at - yearStart == 2) year += year >= 80 ? 1900 : 2000;
  else if (at - yearStart != 4) return false;
  // Zero stands for a part that was not given. A typed 0 cannot be mistaken for it, because the
  // range checks refuse it.
  int month = 0, day = 0;
  if (at < text.size()) {
    if (text[at++] != '-') return false;
    month = ReadNumber(text, at, 2);
    if (month < 1 || month > 12) return false;
    if (at < text.size()) {
      if (text[at++] != '-') return false;
      day = ReadNumber(text, at, 2);
      if (day < 1 || day > DaysInMonth(year, month)) return false;
      if (at != text.size()) return false;
    }
  }
  // Days as year, month and day digits compare in calendar order. 1987 becomes 19870101 to
  // 19871231, and 1987-06 becomes 19870601 to 19870630; having both ends lets date>1987 start
  // after the whole year.
  const int base = year * 10000;
  if (month == 0) {
    firstDay = base + 101;
    lastDay = base + 1231;
  } else if (day == 0) {
    firstDay = base + month * 100 + 1;
    lastDay = base + month * 100 + DaysInMonth(year, month);
  } else {
    firstDay = lastDay = base + month * 100 + day;
  }
  return true;
}

// The words of the query; false when a quote is left open.
bool SplitWords(std::string_view text, std::vector<Word>& words) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    Word w;
    // A "-" at the end or before a blank is ordinary text. The quote is looked for after the "-"
    // is passed, so -"two words" is an excluded phrase.
    if (text[i] == '-' && i + 1 < text.size() && text[i + 1] != ' ') {
      w.exclude = true;
      ++i;
    }
    w.phrase = text[i] == '"';
    bool open = false;
    // A quote may open or close in mid-word; blanks belong to the word while one is open. An empty
    // pair of quotes still makes a word, with empty text.
    for (; i < text.size() && (open || text[i] != ' '); ++i) {
      if (text[i] == '"') {
        open = !open;
        w.quoted = true;
      } else {
        w.text += text[i];
      }
    }
    if (open) return false;
    words.push_back(std::move(w));
  }
  return true;
}

// One word as a term; the reason when it cannot be read.
std::string ReadTerm(const Word& w, QueryTerm& term) {
  term.exclude = w.exclude;
  // Only the upper-case copy is compared; the error messages quote w.text as it was typed.
  const std::string upper = UpperAscii(w.text);
  if (w.phrase) {
    term.kind = QueryTerm::Kind::Text;
    term.text = upper;
    return "";
  }
  // The pattern must cover the whole field, so disk:AB does not find ABC, while disk:AB* does.
  if (StartsWith(upper, "DISK:") || StartsWith(upper, "CAT:")) {
    const bool disk = upper[0] == 'D';
    term.kind = disk ? QueryTerm::Kind::Disk : QueryTerm::Kind::Category;
    term.text = upper.substr(disk ? 5 : 4);
    return "";
  }
  const bool size = StartsWith(upper, "SIZE"), date = StartsWith(upper, "DATE");
  if (size || date) {
    std::size_t length = ReadComparison(std::string_view(upper).substr(4), term.comparison);
    // Without a comparison sign the word is no keyword: "size" or "dates" falls through and is
    // searched as text.
    if (length > 0) {
      const std::string_view value = std::string_view(upper).substr(4 + length);
      if (size) {
        term.kind = QueryTerm::Kind::Size;
        std::string why = ReadSize(value, term.size);
        return why.empty() ? "" : w.text + ": " + why + ".";
      }
      term.kind = QueryTerm::Kind::Date;
      if (!ReadPeriod(value, term.firstDay, term.lastDay))
        return w.text + ": not a date (write 1987, 1987-06 or 1987-06-14).";
      return "";
    }
  }
  term.text = upper;
  // A dot alone makes a name pattern, so readme.txt is matched against the file name, not looked
  // for in the description. Quotes anywhere in the word keep it as text.
  term.kind = !w.quoted && upper.find_first_of("*?.") != std::string::npos ? QueryTerm::Kind::Name
                                                                          : QueryTerm::Kind::Text;
  return "";
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  // Bytes above 127 stay as they are, so accented letters match only in the same case.
  for (char& c : out) c = UpperAscii(c);
  return out;
}

QueryParse ParseQuery(std::string_view text) {
  QueryParse result;
  std::vector<Word> words;
  if (!SplitWords(text, words)) {
    result.error = "A quote is not closed: end the phrase with \".";
    return result;
  }
  Query query;
  for (const Word& w : words) {
    QueryTerm term;
    std::string why = ReadTerm(w, term);
    if (!why.empty()) {
      result.error = why;
      return result;
    }
    // A word given again adds nothing to what a record must match.
    if (std::find(query.terms.begin(), query.terms.end(), term) != query.terms.end()) continue;
    if (query.terms.size() == MaxQueryTerms) {
      result.error = "The query has more than 1,000 different words: search with fewer.";
      return result;
    }
    query.terms.push_back(std::move(term));
  }
  result.query = std::move(query);
  return result;
}

}  // namespace qz9
