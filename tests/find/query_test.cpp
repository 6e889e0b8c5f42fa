// The query language on a small catalogue built so that each kind of word finds something
// different: names and patterns, disks, categories, sizes in bytes and K, dates as periods,
// exclusions, phrases, PC characters, and the queries that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_text.h"
#include "find/query.h"
#include "find/search.h"
#include "find_records.h"

namespace qz9::test {
namespace {

// The catalogue: record 12 lies past the record count and is never searched.
Bytes Catalogue() {
  // The records are not in name order, so an answer in the right order shows that the table sorted
  // them. BIGIMG.DSK has a day that does not exist, 02/31/87, and DATA has neither size nor date;
  // the size and date cases rest on both. A literal such as "FRAN\x80" "AIS" is split because a
  // hex escape takes in every hex digit after it, and A is one.
  return ToRecordBytes({
      Rec("WS      .COM", "WORDPROC", "Editor", "WordStar word processor", "06/14/87", " 45000"),
      Rec("WSINSTAL.EXE", "WORDPROC", "Editor", "WordStar installation", "06/01/87", " 30000"),
      Rec("README  .   ", "WORDPROC", "", "Read me first", "12/31/87", "  1200"),
      Rec("README  .TXT", "GAMES", "Docs", "", "01/01/88", "  1024"),
      Rec("PACMAN  .EXE", "GAMES", "Games", "Eat the dots", "05/04/84", " 40960"),
      Rec("BIGIMG  .DSK", "NEWDISKS", "Images", "A 1.44M image", "02/31/87", " 1424K"),
      Rec("CAF\x90    .TXT", "FRAN\x80" "AIS", "Texte", "caf\x82 cr\x8Ame", "07/04/07", "   512"),
      Rec("NOEL    .TXT", "FRAN\x80" "AIS", "Texte", "No\x89l", "12/25/06", "   300"),
      Rec("GAMES DISK  ", "GAMES", "Vol. Name ", "My games", "05/04/84", "     0"),
      Rec("DATA        ", "GAMES", "Subdir.   ", "", "", ""),
      Rec("WS      .BAK", "BACKUP", "Editor", "old WordStar", "06/14/86", " 45000"),
      DeletedRec("GONE    .COM"),
      EndMarkerRec(),
      Rec("HIDDEN  .COM", "GAMES", "", "", "01/01/90", "    10"),
  });
}
// Thirteen takes in the eleven entries, the deleted record and the end marker. HIDDEN.COM comes
// fourteenth, so the query "hidden" must find nothing although its record is in the bytes.
constexpr int CatalogueCount = 13;

// Each found record as "NAME@DISK", in the order found.
std::vector<std::string> Found(const SearchTable& table, const SearchResult& result) {
  std::vector<std::string> out;
  // A result holds indexes into the table's rows, not rows, so it can only be read with the table
  // that gave it.
  for (int i : result.rows) {
    const SearchRow& row = table.Rows()[static_cast<std::size_t>(i)];
    // The disk name is padded with blanks to 8 characters and is cut at the first one: "GAMES   "
    // gives "GAMES". A name that fills the field, such as WORDPROC, has no blank; find then gives
    // npos and substr keeps it whole. A disk name with a blank inside would be cut short here.
    out.push_back(DosFileName(row.record) + "@" + std::string(row.record.diskName().substr(0, row.record.diskName().find(' '))));
  }
  return out;
}

using Names = std::vector<std::string>;

// The eleven entries sorted by file name, which is also the order that the shorter lists below
// must keep. README comes before README.TXT, and GAMES DISK sorts as a name like the others.
const Names All = {"BIGIMG.DSK@NEWDISKS", "CAF\x90.TXT@FRAN\x80" "AIS", "DATA@GAMES", "GAMES DISK@GAMES",
                   "NOEL.TXT@FRAN\x80" "AIS", "PACMAN.EXE@GAMES", "README@WORDPROC", "README.TXT@GAMES",
                   "WS.BAK@BACKUP", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"};

TEST(FindQuery, EachKindOfWordOnTheCatalogue) {
  // Presorted for many searches, and sorting what each search found.
  SearchTable table, unsorted;
  table.AddCatalog("QZ9", Catalogue(), CatalogueCount);
  table.Finish();
  unsorted.AddCatalog("QZ9", Catalogue(), CatalogueCount);
  unsorted.Finish(false);
  struct Case {
    std::string query;
    Names found;
  };
  const Case cases[] = {
      // Every entry record in file-name order: never the deleted one, nor what lies past the count.
      {"", All},
      {"   ", All},
      {"*.*", All},
      // Patterns: without a dot any extension; ".*" also names without one; "." none.
      {"ws*", {"WS.BAK@BACKUP", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"W?", {"WS.BAK@BACKUP", "WS.COM@WORDPROC"}},
      {"*S", {"WS.BAK@BACKUP", "WS.COM@WORDPROC"}},
      {"ws.com", {"WS.COM@WORDPROC"}},
      {"WS.*", {"WS.BAK@BACKUP", "WS.COM@WORDPROC"}},
      {"?s.c*", {"WS.COM@WORDPROC"}},
      {"README.*", {"README@WORDPROC", "README.TXT@GAMES"}},
      {"readme.", {"README@WORDPROC"}},
      {"*.txt", {"CAF\x90.TXT@FRAN\x80" "AIS", "NOEL.TXT@FRAN\x80" "AIS", "README.TXT@GAMES"}},
      {"*star*", {}},
      // Plain words: anywhere in the name, the category or the description.
      {"star", {"WS.BAK@BACKUP", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"readme", {"README@WORDPROC", "README.TXT@GAMES"}},
      {"editor", {"WS.BAK@BACKUP", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"dots", {"PACMAN.EXE@GAMES"}},
      {"GAMES", {"GAMES DISK@GAMES", "PACMAN.EXE@GAMES"}},
      {"hidden", {}},
      {"gone", {}},
      {"-", {}},
      // A word is never found across two fields: "EDITOR" ends the category, "WORD" begins the description.
      {"editorword", {}},
      // Nor in the disk name, which follows the file name in the record.
      {"comword", {}},
      {"proc", {"WS.COM@WORDPROC"}},
      // Disks and categories: the whole text, wildcards allowed.
      {"disk:games", {"DATA@GAMES", "GAMES DISK@GAMES", "PACMAN.EXE@GAMES", "README.TXT@GAMES"}},
      {"DISK:G*", {"DATA@GAMES", "GAMES DISK@GAMES", "PACMAN.EXE@GAMES", "README.TXT@GAMES"}},
      {"disk:game", {}},
      {"disk:*proc", {"README@WORDPROC", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"cat:editor", {"WS.BAK@BACKUP", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"cat:vol*", {"GAMES DISK@GAMES"}},
      {"cat:", {"README@WORDPROC"}},
      {"Cat:Subdir.", {"DATA@GAMES"}},
      // Sizes: bytes, K and M; a size kept in K is that many times 1024; a blank size never matches.
      {"size>40000", {"BIGIMG.DSK@NEWDISKS", "PACMAN.EXE@GAMES", "WS.BAK@BACKUP", "WS.COM@WORDPROC"}},
      {"size>=45000", {"BIGIMG.DSK@NEWDISKS", "WS.BAK@BACKUP", "WS.COM@WORDPROC"}},
      {"size>45000", {"BIGIMG.DSK@NEWDISKS"}},
      {"size<1K", {"CAF\x90.TXT@FRAN\x80" "AIS", "GAMES DISK@GAMES", "NOEL.TXT@FRAN\x80" "AIS"}},
      {"size<=1k", {"CAF\x90.TXT@FRAN\x80" "AIS", "GAMES DISK@GAMES", "NOEL.TXT@FRAN\x80" "AIS", "README.TXT@GAMES"}},
      {"size=1K", {"README.TXT@GAMES"}},
      {"size=1024", {"README.TXT@GAMES"}},
      {"size=1424K", {"BIGIMG.DSK@NEWDISKS"}},
      {"size=1458176", {"BIGIMG.DSK@NEWDISKS"}},
      {"size>1M", {"BIGIMG.DSK@NEWDISKS"}},
      {"size<1m -size<1k", {"PACMAN.EXE@GAMES", "README@WORDPROC", "README.TXT@GAMES", "WS.BAK@BACKUP",
                            "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"-size>0", {"DATA@GAMES", "GAMES DISK@GAMES"}},
      // Dates as periods; a record without a real date never matches.
      {"date>1987", {"CAF\x90.TXT@FRAN\x80" "AIS", "NOEL.TXT@FRAN\x80" "AIS", "README.TXT@GAMES"}},
      {"date>=1987", {"CAF\x90.TXT@FRAN\x80" "AIS", "NOEL.TXT@FRAN\x80" "AIS", "README@WORDPROC", "README.TXT@GAMES",
                      "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"date=1987", {"README@WORDPROC", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"date=87", {"README@WORDPROC", "WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"date<1987", {"GAMES DISK@GAMES", "PACMAN.EXE@GAMES", "WS.BAK@BACKUP"}},
      {"date<=1987-06", {"GAMES DISK@GAMES", "PACMAN.EXE@GAMES", "WS.BAK@BACKUP", "WS.COM@WORDPROC",
                         "WSINSTAL.EXE@WORDPROC"}},
      {"date=1987-06", {"WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"date>1987-06", {"CAF\x90.TXT@FRAN\x80" "AIS", "NOEL.TXT@FRAN\x80" "AIS", "README@WORDPROC", "README.TXT@GAMES"}},
      {"date<1987-06-14", {"GAMES DISK@GAMES", "PACMAN.EXE@GAMES", "WS.BAK@BACKUP", "WSINSTAL.EXE@WORDPROC"}},
      {"date<=1987-06-14", {"GAMES DISK@GAMES", "PACMAN.EXE@GAMES", "WS.BAK@BACKUP", "WS.COM@WORDPROC",
                            "WSINSTAL.EXE@WORDPROC"}},
      {"date=1987-6-1", {"WSINSTAL.EXE@WORDPROC"}},
      {"date>=1987-12-31", {"CAF\x90.TXT@FRAN\x80" "AIS", "NOEL.TXT@FRAN\x80" "AIS", "README@WORDPROC", "README.TXT@GAMES"}},
      {"date=2007-07-04", {"CAF\x90.TXT@FRAN\x80" "AIS"}},
      {"date>2006-12-24 date<2007", {"NOEL.TXT@FRAN\x80" "AIS"}},
      {"date<1980", {}},
      {"-date>1900", {"BIGIMG.DSK@NEWDISKS", "DATA@GAMES"}},
      // Combinations and exclusions of every kind.
      {"editor -*.bak", {"WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"disk:wordproc cat:editor", {"WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"-disk:games -disk:fran*", {"BIGIMG.DSK@NEWDISKS", "README@WORDPROC", "WS.BAK@BACKUP", "WS.COM@WORDPROC",
                                   "WSINSTAL.EXE@WORDPROC"}},
      {"star -old -cat:x", {"WS.COM@WORDPROC", "WSINSTAL.EXE@WORDPROC"}},
      {"ws* size<40000 date=1987", {"WSINSTAL.EXE@WORDPROC"}},
      // Phrases: the words together; a quoted word is never a pattern or a keyword.
      {"word processor", {"WS.COM@WORDPROC"}},
      {"processor word", {"WS.COM@WORDPROC"}},
      {"\"word processor\"", {"WS.COM@WORDPROC"}},
      {"\"processor word\"", {}},
      {"\"ws.com\"", {"WS.COM@WORDPROC"}},
      {"\"*.*\"", {}},
      {"\"size>0\"", {}},
      {"-\"read me\" -\"\x82\" -\x89 -star -cat:vol* -disk:games",
       {"BIGIMG.DSK@NEWDISKS"}},
      {"\"\"", All},
      // PC characters: found only as they are; letters A to Z alone without regard to case.
      {"\x82", {"CAF\x90.TXT@FRAN\x80" "AIS"}},        // é in a description
      {"\x90", {"CAF\x90.TXT@FRAN\x80" "AIS"}},        // É in a name
      {"no\x89L", {"NOEL.TXT@FRAN\x80" "AIS"}},        // ë
      {"NO\x89l", {"NOEL.TXT@FRAN\x80" "AIS"}},
      {"cr\x8A" "me", {"CAF\x90.TXT@FRAN\x80" "AIS"}},
      {"CR\x8A" "ME", {"CAF\x90.TXT@FRAN\x80" "AIS"}},
      {"caf\x90.txt", {"CAF\x90.TXT@FRAN\x80" "AIS"}},
      {"caf\x82.txt", {}},                              // é is not É
      {"disk:fran\x80" "ais", {"CAF\x90.TXT@FRAN\x80" "AIS", "NOEL.TXT@FRAN\x80" "AIS"}},
      {"disk:fran\x87" "ais", {}},                      // ç is not Ç
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("query: " + c.query);
    QueryParse parse = ParseQuery(c.query);
    ASSERT_TRUE(parse.query) << parse.error;
    EXPECT_EQ(Found(table, table.Search(*parse.query)), c.found);
    EXPECT_EQ(Found(unsorted, unsorted.Search(*parse.query)), c.found);
    // Only the matching records kept, as the batch form searches once.
    SearchTable matching;
    matching.AddMatching("QZ9", Catalogue(), CatalogueCount, *parse.query);
    matching.Finish(false);
    EXPECT_EQ(Found(matching, matching.Search(*parse.query)), c.found);
    // What the batch form writes: every row kept, not searched again.
    const SearchResult all = matching.All();
    EXPECT_EQ(Found(matching, all), c.found);
    EXPECT_EQ(all.disks, table.Search(*parse.query).disks);
  }
}

// A disk is told apart by its name together with its catalogue, so WORDPROC in QZ9 and WORDPROC in
// OTHER count as two.
TEST(FindQuery, DisksAreCountedOncePerDiskAndCatalogue) {
  SearchTable table;
  table.AddCatalog("QZ9", Catalogue(), CatalogueCount);
  // Same file name and disk name as a record of QZ9, and added after it, so only the catalogue's
  // name can put it first in the answer.
  table.AddCatalog("OTHER", ToRecordBytes({Rec("WS      .COM", "WORDPROC", "", "", "", "")}), 1);
  table.Finish();
  struct Case {
    std::string query;
    std::size_t files;
    int disks;
  };
  // The empty query finds 11 + 1 files on 5 + 1 disks. For ws* the four files are WS.BAK on
  // BACKUP, WS.COM and WSINSTAL.EXE together on WORDPROC, and OTHER's WS.COM on its own WORDPROC:
  // three disks.
  const Case cases[] = {
      {"", 12, 6}, {"ws*", 4, 3}, {"ws.com", 2, 2}, {"disk:games", 4, 1}, {"nothing", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // The parse result is a temporary that lives to the end of this statement, long enough for the
    // search to read the query from it.
    SearchResult r = table.Search(*ParseQuery(c.query).query);
    EXPECT_EQ(r.rows.size(), c.files);
    EXPECT_EQ(r.disks, c.disks);
  }
  // The same name and disk in two catalogues: in the catalogues' name order.
  SearchResult r = table.Search(*ParseQuery("ws.com").query);
  // Three steps lead to the name: the result gives a row's index, the row gives its catalogue's
  // index, and that one picks the name from Catalogs().
  EXPECT_EQ(table.Catalogs()[static_cast<std::size_t>(table.Rows()[static_cast<std::size_t>(r.rows[0])].catalog)], "OTHER");
  EXPECT_EQ(table.Catalogs()[static_cast<std::size_t>(table.Rows()[static_cast<std::size_t>(r.rows[1])].catalog)], "QZ9");
}

// The size and date messages open with the word as it was typed, so that a user with several words
// in a query sees which one is meant. An unclosed quote has a single message wherever it stands.
TEST(FindQuery, QueriesThatCannotBeReadSayWhy) {
  struct Case {
    std::string query;
    std::string error;
  };
  // The three sizes that are too large fail at different points. Twenty nines do not fit in 64
  // bits at all. 9223372036854775807 is the largest signed 64-bit number and fails only when
  // multiplied by 1024. 9007199254740993 is 2^53 + 1, and times 2^20 it would wrap round to
  // 1048576, a believable positive size, so a check for a negative product would miss it. Among
  // the dates, 1987 is no leap year, and a year has two or four digits, not three or five.
  const Case cases[] = {
      {"\"word processor", "A quote is not closed: end the phrase with \"."},
      {"abc\"", "A quote is not closed: end the phrase with \"."},
      {"ws* -\"x", "A quote is not closed: end the phrase with \"."},
      {"size>x", "size>x: a size is a number of bytes, or of K or M (size>100K)."},
      {"size>", "size>: a size is a number of bytes, or of K or M (size>100K)."},
      {"size>K", "size>K: a size is a number of bytes, or of K or M (size>100K)."},
      {"size>1.5M", "size>1.5M: a size is a number of bytes, or of K or M (size>100K)."},
      {"size=>5", "size=>5: a size is a number of bytes, or of K or M (size>100K)."},
      {"size<-5", "size<-5: a size is a number of bytes, or of K or M (size>100K)."},
      {"size>99999999999999999999", "size>99999999999999999999: that size is too large."},
      {"size>9223372036854775807K", "size>9223372036854775807K: that size is too large."},
      {"size>9007199254740993M", "size>9007199254740993M: that size is too large."},
      {"date>1987-13-40", "date>1987-13-40: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date=1987-02-29", "date=1987-02-29: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date=1987-04-31", "date=1987-04-31: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date=1987-00", "date=1987-00: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date>", "date>: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date>198", "date>198: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date>19870", "date>19870: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date>1987-", "date>1987-: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date>1987-06-14-1", "date>1987-06-14-1: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date>1987/06", "date>1987/06: not a date (write 1987, 1987-06 or 1987-06-14)."},
      {"date>06-14-87", "date>06-14-87: not a date (write 1987, 1987-06 or 1987-06-14)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    QueryParse parse = ParseQuery(c.query);
    // A refused query leaves no query behind, only the error, so a caller can test the one to know
    // whether to show the other.
    EXPECT_FALSE(parse.query);
    EXPECT_EQ(parse.error, c.error);
  }
  // These are words and periods that can be read.
  const std::string stars(60, '*');
  // Without a comparison sign, size and date are ordinary words, and so is size:100. 1988-02-29 is
  // a real day of a leap year, and 0001 is a year because it has four digits. A lone dash and an
  // empty phrase are no errors.
  for (const char* fine : {"size", "sizes", "size:100", "date", "date>1988-02-29", "date<2079-12-31", "date=0001",
                           "-", "--", "-\"\"", stars.c_str(), "\"\""}) {
    SCOPED_TRACE(fine);
    // The second parse runs only when the check fails, to supply the message.
    EXPECT_TRUE(ParseQuery(fine).query) << ParseQuery(fine).error;
  }
}

// A search costs terms times records: a word given again is one term, and a query of more
// than 1,000 different words cannot be read.
TEST(FindQuery, RepeatedWordsCountOnceAndAThousandDifferentOnesAreTheMost) {
  auto words = [](int count, int repeats) {
    std::string q;
    for (int r = 0; r < repeats; ++r)
      for (int i = 0; i < count; ++i) q += "w" + std::to_string(i) + "* ";
    return q;
  };
  struct Case {
    std::string query;
    std::size_t terms;  // 0: refused
  };
  const Case cases[] = {
      {"ws ws WS ws", 1},
      {"ws -ws ws* \"ws\" cat:ws disk:ws", 5},  // "ws" as a phrase is the word ws
      {"size>1K size>1024 size>=1K", 2},
      {words(1, 100000), 1},
      {words(1000, 3), 1000},
      {words(1001, 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.substr(0, 40));
    QueryParse parse = ParseQuery(c.query);
    if (c.terms == 0) {
      EXPECT_FALSE(parse.query);
      EXPECT_EQ(parse.error, "The query has more than 1,000 different words: search with fewer.");
    } else {
      ASSERT_TRUE(parse.query) << parse.error;
      EXPECT_EQ(parse.query->terms.size(), c.terms);
    }
  }
}

TEST(FindQuery, WordsBecomeTerms) {
  // Eight terms, in the order typed, with blanks at both ends and a doubled blank inside a phrase.
  // A dash counts as an exclusion only when it opens the word, before any quote or keyword.
  QueryParse parse = ParseQuery("  -Ws* \"a  b\" disk:\"MY DISK\" -cat:x? size>=2k date<87-6 -\"-y\" --z  ");
  ASSERT_TRUE(parse.query);
  // A reference into parse, which must therefore outlive it.
  const std::vector<QueryTerm>& t = parse.query->terms;
  // The checks below index up to t[7], so a wrong count has to stop the test here.
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0].kind, QueryTerm::Kind::Name);
  EXPECT_TRUE(t[0].exclude);
  // Texts are kept in capitals, whatever was typed; it is the star that makes this a Name term and
  // not a Text term.
  EXPECT_EQ(t[0].text, "WS*");
  EXPECT_EQ(t[1].kind, QueryTerm::Kind::Text);
  // Both blanks inside the quotes are kept, so a phrase matches only text spaced the same way.
  EXPECT_EQ(t[1].text, "A  B");
  EXPECT_EQ(t[2].kind, QueryTerm::Kind::Disk);
  EXPECT_EQ(t[2].text, "MY DISK");
  EXPECT_EQ(t[3].kind, QueryTerm::Kind::Category);
  EXPECT_TRUE(t[3].exclude);
  EXPECT_EQ(t[3].text, "X?");
  EXPECT_EQ(t[4].kind, QueryTerm::Kind::Size);
  EXPECT_EQ(t[4].comparison, Comparison::GreaterOrEqual);
  // 2k is turned into bytes while parsing, 2 * 1024, so a search has no unit left to deal with.
  EXPECT_EQ(t[4].size, 2048);
  EXPECT_EQ(t[5].kind, QueryTerm::Kind::Date);
  EXPECT_EQ(t[5].comparison, Comparison::Less);
  // Days are held as the number year * 10000 + month * 100 + day, which sorts as the calendar
  // does. 87-6 is June 1987, so the term spans 19870601 to 19870630 even though the comparison is
  // Less.
  EXPECT_EQ(t[5].firstDay, 19870601);
  EXPECT_EQ(t[5].lastDay, 19870630);
  // The dash before the quote excludes; the one inside it is part of the text to look for.
  EXPECT_EQ(t[6].text, "-Y");
  EXPECT_TRUE(t[6].exclude);
  EXPECT_EQ(t[7].kind, QueryTerm::Kind::Text);
  // Only the first of two dashes is taken off, and the second stays in the word.
  EXPECT_EQ(t[7].text, "-Z");
  EXPECT_TRUE(t[7].exclude);
}

TEST(FindQuery, PeriodsOfYearsMonthsAndDays) {
  struct Case {
    std::string date;
    int first, last;
  };
  // February shows the leap year rule: 29 days in 1988 and 2000, 28 in 1987, and 28 in 1900, which
  // divides by 100 but not by 400. Two digits are completed to a year, 87 to 1987 and 07 to 2007.
  // A full date is a period whose first and last day are equal.
  const Case cases[] = {
      {"1987", 19870101, 19871231},   {"87", 19870101, 19871231},     {"07", 20070101, 20071231},
      {"1988-02", 19880201, 19880229}, {"1987-02", 19870201, 19870228}, {"2000-02", 20000201, 20000229},
      {"1900-02", 19000201, 19000228}, {"1987-06-14", 19870614, 19870614}, {"1987-6-4", 19870604, 19870604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    QueryParse parse = ParseQuery("date=" + c.date);
    ASSERT_TRUE(parse.query) << parse.error;
    EXPECT_EQ(parse.query->terms[0].firstDay, c.first);
    EXPECT_EQ(parse.query->terms[0].lastDay, c.last);
  }
}

TEST(FindQuery, CommandLineTextAsPcCharacters) {
  struct Case {
    std::string utf8;
    std::optional<std::string> pc;
    std::string error;
  };
  const Case cases[] = {
      {"ws*", "ws*", ""},
      {"caf\xC3\xA9", "caf\x82", ""},                       // é
      {"\xC3\x89t\xC3\xA9", "\x90t\x82", ""},               // Été
      {"\xE2\x94\x80", "\xC4", ""},                         // ─
      {"\xE2\x82\xAC", std::nullopt, "The character \xE2\x82\xAC is not in the PC character set."},  // €
      {"\xC3", std::nullopt, "The query is not UTF-8 text."},
      {"\x82", std::nullopt, "The query is not UTF-8 text."},
      {"\xC3(", std::nullopt, "The query is not UTF-8 text."},
      {"\xC1\xA9", std::nullopt, "The query is not UTF-8 text."},      // an overlong "i"
      {"\xE0\x81\xA9", std::nullopt, "The query is not UTF-8 text."},  // the same in three bytes
      {"\xED\xA0\x80", std::nullopt, "The query is not UTF-8 text."},  // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    PcText t = Utf8ToCp437(c.utf8);
    EXPECT_EQ(t.text, c.pc);
    EXPECT_EQ(t.error, c.error);
  }
}

}  // namespace
}  // namespace qz9::test
