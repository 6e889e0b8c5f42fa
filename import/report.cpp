// The lines, the JSON objects and the progress line of a run.
#include "import/report.h"

#include "import/disk_name.h"
#include "platform/text/shown_text.h"
#include "platform/cp437.h"
#include "platform/text/utf8.h"
#include "store/record_text.h"

namespace qz9 {

namespace {

// Rounds to the nearest second before the form is chosen, so 3599.6 becomes 3600 and reads
// 1:00:00, not 60:00; 75.4 reads 1:15. A negative time reads 0:00.
std::string ClockText(double seconds) {
  long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// The width of a UTF-8 text in characters (each code point one column).
std::size_t Columns(const std::string& s) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter adds
  // one column.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// These words go into the JSON and CSV forms through OutcomeWord. OutcomeLine spells its own, so a
// changed word must be changed there as well.
const char* StatusWord(ImageOutcome::Status s) {
  switch (s) {
    case ImageOutcome::Status::Added: return "added";
    case ImageOutcome::Status::Updated: return "updated";
    case ImageOutcome::Status::Unchanged: return "unchanged";
    case ImageOutcome::Status::Skipped: return "skipped";
    case ImageOutcome::Status::Refused: return "refused";
  }
  return "";
}

// The first word of an image's line: its status, or "refreshed" for a disk read again.
const char* OutcomeWord(const ImageOutcome& o) { return o.refreshed ? "refreshed" : StatusWord(o.status); }

}  // namespace

// Leaves passedOver alone: it is no image status, and Images() does not include it.
void ImportCounts::Count(ImageOutcome::Status s) {
  switch (s) {
    case ImageOutcome::Status::Added: ++added; break;
    case ImageOutcome::Status::Updated: ++updated; break;
    case ImageOutcome::Status::Unchanged: ++unchanged; break;
    case ImageOutcome::Status::Skipped: ++skipped; break;
    case ImageOutcome::Status::Refused: ++refused; break;
  }
}

std::string NameText(std::string_view name8) {
  std::string out;
  // The cast comes first because a char above 127 is negative where char is signed: byte 0x82 must
  // reach the table as 130, not -126.
  for (char c : ShownName(name8)) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string PathText(std::string_view path) {
  std::string out;
  // The step is taken inside the loop: a whole character when it decodes, else a single byte, so
  // that reading picks up again at the next good character after a bad one.
  for (std::size_t i = 0; i < path.size();) {
    if (auto d = DecodeUtf8(path, i)) {
      AppendUtf8(out, d->code);
      i += d->length;
    } else {
      AppendUtf8(out, 0xFFFD);
      ++i;
    }
  }
  return out;
}


std::string OutcomeLine(const ImageOutcome& o, const std::string& path) {
  const std::string where = PathText(path);
  const std::string name = NameText(o.name);
  switch (o.status) {
    case ImageOutcome::Status::Added:
      return "added " + name + " " + where + " " + std::to_string(o.entries) + " entries";
    case ImageOutcome::Status::Updated:
      // A refreshed disk is an Updated one whose line leaves out the counts; OutcomeJson and
      // OutcomeCsv still give them.
      if (o.refreshed) return "refreshed " + name + " " + where;
      return "updated " + name + " " + where + " +" + std::to_string(o.added) + " -" + std::to_string(o.deleted);
    case ImageOutcome::Status::Unchanged: return "unchanged " + name + " " + where + (o.sameImage ? " (same image)" : "");
    case ImageOutcome::Status::Skipped: return "skipped " + where + ": " + o.reason;
    case ImageOutcome::Status::Refused: return "refused " + where + ": " + o.reason;
  }
  return {};
}

std::string OutcomeJson(const ImageOutcome& o, const std::string& path) {
  std::string out = "{\"status\":" + JsonString(OutcomeWord(o));
  if (!o.name.empty() && o.status != ImageOutcome::Status::Skipped) out += ",\"name\":" + JsonString(NameText(o.name));
  out += ",\"path\":" + JsonString(PathText(path));
  if (o.status == ImageOutcome::Status::Added) out += ",\"entries\":" + std::to_string(o.entries);
  if (o.status == ImageOutcome::Status::Updated)
    out += ",\"added\":" + std::to_string(o.added) + ",\"deleted\":" + std::to_string(o.deleted);
  if (!o.reason.empty()) out += ",\"reason\":" + JsonString(o.reason);
  // Unlike the fields above, sha256 is present in every object, as null when there is none.
  out += ",\"sha256\":" + (o.sha256.empty() ? std::string("null") : JsonString(o.sha256));
  if (o.sameImage) out += ",\"same image\":true";
  return out + "}";
}

// The eight columns must keep the order in which OutcomeCsv appends them.
std::string OutcomeCsvHeader() { return "status,name,path,entries,added,deleted,reason,sha256\r\n"; }

std::string OutcomeCsv(const ImageOutcome& o, const std::string& path) {
  std::string out;
  AppendCsvField(out, OutcomeWord(o));
  out += ',';
  if (o.status != ImageOutcome::Status::Skipped) AppendCsvField(out, NameText(o.name));
  out += ',';
  AppendCsvField(out, PathText(path));
  out += ',';
  if (o.status == ImageOutcome::Status::Added) out += std::to_string(o.entries);
  out += ',';
  // Either branch writes exactly one comma, so every row has the header's seven separators. An
  // added image with 12 entries has 12 followed by four commas before its sha256: added, deleted
  // and reason are empty.
  if (o.status == ImageOutcome::Status::Updated) out += std::to_string(o.added) + "," + std::to_string(o.deleted);
  else out += ',';
  out += ',';
  AppendCsvField(out, o.reason);
  out += ',';
  AppendCsvField(out, o.sha256);
  return out + "\r\n";
}

std::string SummaryLine(const ImportCounts& c) {
  // The images are the sum of the five statuses: 2 added, 1 unchanged and 4 passed over read "3
  // images", with the 4 only at the end.
  return std::to_string(c.Images()) + (c.Images() == 1 ? " image: " : " images: ") + std::to_string(c.added) +
         " added, " + std::to_string(c.updated) + " updated, " + std::to_string(c.unchanged) + " unchanged, " +
         std::to_string(c.skipped) + " skipped, " + std::to_string(c.refused) + " refused, " +
         std::to_string(c.passedOver) + " passed over";
}

std::string SummaryJson(const ImportCounts& c) {
  return "{\"summary\":{\"images\":" + std::to_string(c.Images()) + ",\"added\":" + std::to_string(c.added) +
         ",\"updated\":" + std::to_string(c.updated) + ",\"unchanged\":" + std::to_string(c.unchanged) +
         ",\"skipped\":" + std::to_string(c.skipped) + ",\"refused\":" + std::to_string(c.refused) +
         ",\"passed over\":" + std::to_string(c.passedOver) + "}}";
}

Progress::Progress(std::FILE* out, int width, int total, std::function<double()> seconds)
    : out_(out), width_(width), total_(total), seconds_(std::move(seconds)) {
  // Calling an empty std::function throws, so the default clock must be in place before start_ is
  // read below.
  if (!seconds_)
    seconds_ = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
  start_ = seconds_();
}

std::string Progress::Text(int done, int total, const std::string& path, double seconds, int width) {
  std::string rate = "-", left = "-";
  // Until an image is done both figures stay "-", which also avoids dividing by zero. With 10 of
  // 40 done in 5 seconds the rate is 2.0/s and the time left 30 / 2, or 0:15.
  if (seconds > 0 && done > 0) {
    double perSecond = done / seconds;
    char r[32];
    std::snprintf(r, sizeof r, "%.1f/s", perSecond);
    rate = r;
    left = ClockText((total - done) / perSecond);
  }
  const std::string head = std::to_string(done) + "/" + std::to_string(total) + " ";
  const std::string tail = "  " + ClockText(seconds) + " elapsed  " + rate + "  " + left + " left";
  std::string shown = ShownText(PathText(path));
  // The image's path gives way first, from its left, so that its file name stays in view.
  const long room = static_cast<long>(width) - 1 - static_cast<long>(Columns(head) + Columns(tail));
  // Four columns are the least that hold "..." and one character of the path; below that the path
  // is dropped. Head and tail are plain ASCII, so cutting by bytes cuts by columns. The last
  // column stays free, as a wrapped line could not be redrawn with a carriage return.
  if (room < 4) return (head + tail).substr(0, static_cast<std::size_t>(std::max(width - 1, 0)));
  if (static_cast<long>(Columns(shown)) > room) {
    // The 3 makes room for the dots: a path of 30 columns in a room of 20 drops 13, and 17 plus 3
    // fill it. The loop drops whole characters, lead byte and continuation bytes together, so the
    // cut never splits one.
    std::size_t drop = Columns(shown) - static_cast<std::size_t>(room) + 3, i = 0;
    while (drop > 0 && i < shown.size()) {
      ++i;
      while (i < shown.size() && (static_cast<unsigned char>(shown[i]) & 0xC0) == 0x80) ++i;
      --drop;
    }
    shown = "..." + shown.substr(i);
  }
  return head + shown + tail;
}

void Progress::Start(int total) {
  total_ = total;
  // Restarts the clock, so time spent between construction and this call does not lower the rate.
  start_ = seconds_();
}

void Progress::Show(int done, const std::string& path) {
  const double seconds = seconds_() - start_;
  // The new text is written over the old, then the escape erases what a longer old line left to
  // its right. No newline ends it, hence the flush.
  std::fprintf(out_, "\r%s\x1b[K", Text(done, total_, path, seconds, width_).c_str());
  std::fflush(out_);
  shown_ = true;
}

void Progress::Clear() {
  // Without a line on show nothing is written, so it can be called before any output.
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace qz9
