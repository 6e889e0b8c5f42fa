// What a run tells: a line per image and the summary on standard output (or one JSON object
// each), and on a terminal a progress line on standard error, redrawn in place.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "import/import_catalog.h"
#include "platform/text/json.h"

namespace qz9 {

struct ImportCounts {
  int added = 0, updated = 0, unchanged = 0, skipped = 0, refused = 0, passedOver = 0;
  int Images() const { return added + updated + unchanged + skipped + refused; }
  void Count(ImageOutcome::Status s);
};

// A disk name's PC characters as UTF-8.
std::string NameText(std::string_view name8);
// A host path as UTF-8: bytes that are no UTF-8 shown as U+FFFD.
std::string PathText(std::string_view path);

// The forms of standard output (--format): a line per image and the summary; RFC 4180 CSV
// with a header, a row per image (the summary line then goes to standard error); one JSON
// object per image and a last {"summary": ...}.
enum class ImportFormat { Text, Csv, Jsonl };

// "added GAMES images/games.img 12 entries", "skipped images/x.img: no diskette of a known kind"
std::string OutcomeLine(const ImageOutcome& o, const std::string& path);
// {"status":"added","name":"GAMES","path":"images/games.img","entries":12}
std::string OutcomeJson(const ImageOutcome& o, const std::string& path);
// status,name,path,entries,added,deleted,reason: the JSON object's fields, empty where it has none.
std::string OutcomeCsvHeader();
std::string OutcomeCsv(const ImageOutcome& o, const std::string& path);
std::string SummaryLine(const ImportCounts& c);
std::string SummaryJson(const ImportCounts& c);

// The progress line: images done of all, the image, elapsed time, images a second, time left;
// cut to the terminal's width and redrawn in place.
class Progress {
 public:
  // seconds: a clock in seconds (the steady clock when empty).
  Progress(std::FILE* out, int width, int total, std::function<double()> seconds = {});
  // The number of images and the start of the clock.
  void Start(int total);
  // The number of images, grown as archives are opened; the clock goes on.
  void SetTotal(int total) { total_ = total; }
  void Show(int done, const std::string& path);
  // Takes the line away (before a line of standard output, and at the end).
  void Clear();
  static std::string Text(int done, int total, const std::string& path, double seconds, int width);

 private:
  std::FILE* out_;
  int width_;
  int total_;
  bool shown_ = false;
  std::function<double()> seconds_;
  double start_ = 0;
};

}  // namespace qz9
