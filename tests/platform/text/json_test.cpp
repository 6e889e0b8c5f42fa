// The one JSON string writer: its escapes, and every string read back whole by python's json.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/json.h"

namespace qz9 {
namespace {

// Runs one table of strings through the JSON writer in two ways. The first test compares the
// output byte for byte, plain and for HTML; the second writes both forms to a file, has python's
// json parse them, and expects the original text back from each.
struct Case {
  std::string text;
  std::string json;      // as written
  std::string forHtml;   // as written inside an HTML page's script
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"", "\"\"", "\"\""},
      {"plain text", "\"plain text\"", "\"plain text\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\"", "\"say \\\"hi\\\" \\\\ bye\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\"", "\"a\\nb\\rc\\td\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\"", "\"nul\\u0000x\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\"", "\"\\u0001\\u001f\\u007f\""},
      {"</script>&", "\"</script>&\"", "\"\\u003c/script\\u003e\\u0026\""},
      {"caf\xC3\xA9 \xE2\x94\x80", "\"caf\xC3\xA9 \xE2\x94\x80\"", "\"caf\xC3\xA9 \xE2\x94\x80\""},
  };
  return cases;
}

TEST(Json, StringsAsWritten) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.text), c.json);
    // The leading bracket must survive, which shows that the writer appends to the string and does
    // not replace it.
    std::string inside = "[";
    AppendJsonString(inside, c.text, true);
    EXPECT_EQ(inside, "[" + c.forHtml);
  }
}

TEST(Json, PythonReadsEveryStringBack) {
  const std::string path = testing::TempDir() + "/json_strings.txt";
  {
    // The inner block closes the stream, so the file is complete before python opens it.
    std::ofstream out(path, std::ios::binary);
    for (const Case& c : Cases()) {
      std::string html;
      AppendJsonString(html, c.text, true);
      out << JsonString(c.text) << "\n" << html << "\n";
    }
  }
  // Byte FF cannot occur in UTF-8, so it marks the end of each string, even an empty one or one
  // with line feeds.
  const std::string command = "python3 -c 'import json,sys\nfor l in open(sys.argv[1], encoding=\"utf-8\"): "
                              "sys.stdout.buffer.write(json.loads(l).encode(\"utf-8\") + b\"\\xff\")' " + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string decoded;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) decoded.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);
  std::vector<std::string> strings;
  for (std::size_t from = 0, at; (at = decoded.find('\xff', from)) != std::string::npos; from = at + 1)
    strings.push_back(decoded.substr(from, at - from));
  // Each case gives two strings, plain at 2 * i and HTML at 2 * i + 1; the count must hold before
  // indexing.
  ASSERT_EQ(strings.size(), 2 * Cases().size());
  for (std::size_t i = 0; i < Cases().size(); ++i) {
    EXPECT_EQ(strings[2 * i], Cases()[i].text);
    EXPECT_EQ(strings[2 * i + 1], Cases()[i].text);
  }
}

}  // namespace
}  // namespace qz9
