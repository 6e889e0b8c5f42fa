// The record's fields as the reports and searches give them: names, kinds, dates, sizes, the
// record line and the CSV and JSON lines, each expected value written from the formats.
#include <gtest/gtest.h>

#include "store/record_text.h"

namespace qz9 {
namespace {

// Tables of sample records are run through the text functions and compared with literal results,
// so a change in any output format shows up as a failing row. Rec fills a record through its
// setters, giving the tests fields laid out as a stored record has them. The expected values
// follow one path: first whether a record is an entry and its kind, then its date and size, and
// last the record, CSV and JSON lines built from those parts. The tests share no state and can run
// in any order.
CatalogRecord Rec(std::string_view name, std::string_view disk, std::string_view category,
                  std::string_view description, std::string_view date, std::string_view size) {
  CatalogRecord r;
  r.SetFileName(name);
  r.SetDiskName(disk);
  r.SetCategory(category);
  r.SetDescription(description);
  r.SetDate(date);
  r.SetSize(size);
  return r;
}

TEST(RecordText, EntryRecordsKindsAndDosNames) {
  struct Case {
    CatalogRecord record;
    bool entry;
    const char* kind;
    std::string dosName;
  };
  CatalogRecord endMarker;
  // Special records are set whole, because their marks fill or begin the record instead of sitting
  // in one field. The 80 slashes further down, for example, give both a name of 12 slashes and a
  // disk name of 8.
  endMarker.SetWholeRecord("\\\x1A");
  CatalogRecord purgeEnd;
  purgeEnd.SetWholeRecord("\x1A");
  CatalogRecord deleted;
  deleted.SetWholeRecord(std::string(80, '/'));
  const Case cases[] = {
      {Rec("COMMAND .COM", "UTILS", "", "", "03/08/83", " 17792"), true, "file", "COMMAND.COM"},
      {Rec("README  .   ", "UTILS", "", "", "", ""), true, "file", "README"},
      {Rec("A       .B  ", "UTILS", "", "", "", ""), true, "file", "A.B"},
      // Byte 8 the dot decides before the category does.
      {Rec("ODD     .TXT", "UTILS", "Vol. Name ", "", "", ""), true, "file", "ODD.TXT"},
      {Rec("UTILS DISK  ", "UTILS", "Vol. Name ", "", "", " 0"), true, "label", "UTILS DISK"},
      {Rec("DATA        ", "UTILS", "Subdir.   ", "", "", " 0"), true, "dir", "DATA"},
      {Rec("STRANGE", "UTILS", "Games", "", "", ""), true, "file", "STRANGE"},
      {Rec("GONE    .COM", "////////", "", "", "", ""), false, "file", "GONE.COM"},
      {Rec("GONE    .COM", "zzzzzzzz", "", "", "", ""), false, "file", "GONE.COM"},
      {deleted, false, "file", std::string(12, '/')},
      {endMarker, false, "file", "\\\x1A"},
      {purgeEnd, false, "file", "\x1A"},
      {CatalogRecord(), false, "file", ""},
  };
  // The kind and the DOS name are checked for non-entries too. They still give "file" and whatever
  // the name field holds, so a caller has to ask IsEntryRecord first.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record.wholeRecord()));
    EXPECT_EQ(IsEntryRecord(c.record), c.entry);
    EXPECT_STREQ(KindName(KindOf(c.record)), c.kind);
    EXPECT_EQ(DosFileName(c.record), c.dosName);
  }
}

// Two-digit years are split at 80: 80 to 99 fall in the 1900s and 00 to 79 in the 2000s, so
// 12/31/79 is 2079. Both separators must be the same character, and a day its month lacks gives no
// date at all, not a nearby one.
TEST(RecordText, DatesAreRealCalendarDatesOfTheCentury) {
  struct Case {
    const char* stored;
    std::optional<CalendarDate> date;
  };
  const Case cases[] = {
      {"03/14/87", CalendarDate{1987, 3, 14}},
      {"01/01/80", CalendarDate{1980, 1, 1}},
      {"12/31/99", CalendarDate{1999, 12, 31}},
      {"01/01/00", CalendarDate{2000, 1, 1}},
      {"12/31/79", CalendarDate{2079, 12, 31}},
      {"02/29/88", CalendarDate{1988, 2, 29}},
      {"02/29/00", CalendarDate{2000, 2, 29}},  // 2000 is a leap year
      {"03-14-87", CalendarDate{1987, 3, 14}},
      {"02/29/87", std::nullopt},
      {"02/31/87", std::nullopt},
      {"13/01/87", std::nullopt},
      {"00/10/87", std::nullopt},
      {"04/00/87", std::nullopt},
      {"04/31/87", std::nullopt},
      {"03/14-87", std::nullopt},
      {"3/14/87 ", std::nullopt},
      {"        ", std::nullopt},
      {"ab/cd/ef", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(RecordDate(Rec("A", "D", "", "", c.stored, "")), c.date);
  }
  // Month and day keep their leading zeros, so ISO dates sort correctly as plain text.
  EXPECT_EQ(IsoDate({1987, 3, 4}), "1987-03-04");
}

// A trailing K multiplies by 1024, so " 1424K" is 1458176 bytes, a number too long for the six
// columns. A blank field has no size, which is different from a size of 0.
TEST(RecordText, SizesInBytesAndInK) {
  struct Case {
    const char* stored;
    std::optional<std::int64_t> bytes;
  };
  const Case cases[] = {
      {" 17792", 17792}, {"     0", 0},           {"999999", 999999}, {" 1424K", 1424 * 1024},
      {"    1K", 1024},  {"      ", std::nullopt}, {"    K", std::nullopt}, {" 12 34", std::nullopt},
      {"   -12", std::nullopt}, {"  12KK", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    CatalogRecord r = Rec("A", "D", "", "", "", "");
    // The size field starts at byte 74, after 12 + 8 + 10 + 36 + 8 characters. Writing there
    // directly goes round SetSize, so the parser sees these bytes exactly as the table has them.
    std::copy(c.stored, c.stored + 6, r.bytes.begin() + 74);
    EXPECT_EQ(RecordSizeBytes(r), c.bytes);
  }
}

TEST(RecordText, RecordLineIsTheSixFieldsBetweenSingleBlanks) {
  const CatalogRecord r = Rec("COMMAND .COM", "UTILS", "System", "The command interpreter", "03/08/83", " 17792");
  // The padding is spelled out per field: 80 field characters and five separating blanks make 85,
  // which RecordLineLength must equal.
  const std::string expected = std::string("COMMAND .COM") + " " + "UTILS   " + " " + "System    " + " " +
                               "The command interpreter             " + " " + "03/08/83" + " " + " 17792";
  EXPECT_EQ(RecordLine(r), expected);
  EXPECT_EQ(RecordLine(r).size(), RecordLineLength);
}

// Bytes from 0x80 up become two or three UTF-8 bytes, and a control code such as 0x01 becomes its
// screen glyph instead of passing through. In the literals the letter t ends the hex escape before
// it; a letter from a to f would be read as part of it.
TEST(RecordText, PcCharactersAsUnicode) {
  EXPECT_EQ(Cp437ToUtf8("abc"), "abc");
  EXPECT_EQ(Cp437ToUtf8("\x82t\x82"), "\xC3\xA9t\xC3\xA9");                 // é
  EXPECT_EQ(Cp437ToUtf8("\xC4\xDB"), "\xE2\x94\x80\xE2\x96\x88");           // ─ █
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\x01')), "\xE2\x98\xBA");            // ☺
}

TEST(RecordText, CsvLines) {
  EXPECT_EQ(CsvHeader(), "name,disk,category,description,date,size,kind\r\n");
  EXPECT_EQ(CsvHeader(true), "catalog,name,disk,category,description,date,size,kind\r\n");
  struct Case {
    CatalogRecord record;
    std::string line;
  };
  // A value is quoted when it has a comma, a quote or leading blanks, and inner quotes are
  // doubled. An impossible date leaves its column empty, while a size in K stays as text, so 1424K
  // is not turned into bytes.
  const Case cases[] = {
      {Rec("COMMAND .COM", "UTILS", "System", "The shell", "03/08/83", " 17792"),
       "COMMAND.COM,UTILS,System,The shell,1983-03-08,17792,file\r\n"},
      {Rec("BIG     .IMG", "NEW", "", "", "02/31/87", " 1424K"), "BIG.IMG,NEW,,,,1424K,file\r\n"},
      {Rec("UTILS DISK  ", "UTILS", "Vol. Name ", "Tools, \"old\" ones", "01/02/86", " 0"),
       "UTILS DISK,UTILS,Vol. Name,\"Tools, \"\"old\"\" ones\",1986-01-02,0,label\r\n"},
      {Rec("DATA        ", "UTILS", "Subdir.   ", "  indented", "", ""), "DATA,UTILS,Subdir.,\"  indented\",,,dir\r\n"},
      {Rec("CAF\x90    .TXT", "D\x82", "", "\xC4", "", ""), "CAF\xC3\x89.TXT,D\xC3\xA9,,\xE2\x94\x80,,,file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CsvLine(c.record), c.line);
  }
  // The catalogue name goes in front as one more column under the same quoting rule, and the rest
  // of the line does not change.
  EXPECT_EQ(CsvLine(cases[0].record, "GAMES"), "GAMES," + cases[0].line);
  EXPECT_EQ(CsvLine(cases[0].record, "A,B"), "\"A,B\"," + cases[0].line);
}

TEST(RecordText, JsonLines) {
  struct Case {
    CatalogRecord record;
    std::string line;
  };
  // An absent date is null, not an empty string. A size of digits is written as a number without
  // leading zeros, so 000012 gives 12, and other size text such as 1424K or 1x2 becomes a trimmed
  // string. Lines end in a bare line feed, unlike the CSV ones.
  const Case cases[] = {
      {Rec("COMMAND .COM", "UTILS", "System", "The shell", "03/08/83", " 17792"),
       R"({"name":"COMMAND.COM","disk":"UTILS","category":"System","description":"The shell","date":"1983-03-08","size":17792,"kind":"file"})"
       "\n"},
      {Rec("BIG     .IMG", "NEW", "", "", "02/31/87", " 1424K"),
       R"({"name":"BIG.IMG","disk":"NEW","category":"","description":"","date":null,"size":"1424K","kind":"file"})"
       "\n"},
      {Rec("UTILS       ", "UTILS", "Vol. Name ", "Say \"hi\" \\ bye", "", "000012"),
       R"({"name":"UTILS","disk":"UTILS","category":"Vol. Name","description":"Say \"hi\" \\ bye","date":null,"size":12,"kind":"label"})"
       "\n"},
      {Rec("DATA        ", "UTILS", "Subdir.   ", "", "", "     0"),
       R"({"name":"DATA","disk":"UTILS","category":"Subdir.","description":"","date":null,"size":0,"kind":"dir"})"
       "\n"},
      {Rec("X", "D", "", "", "", "  1x2 "),
       R"({"name":"X","disk":"D","category":"","description":"","date":null,"size":"1x2","kind":"file"})"
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(JsonLine(c.record), c.line);
  }
  // The expected prefix brings its own opening brace, so substr(1) drops the one the plain line
  // starts with.
  EXPECT_EQ(JsonLine(cases[0].record, "GAMES"), R"({"catalog":"GAMES",)" + cases[0].line.substr(1));
}

}  // namespace
}  // namespace qz9
