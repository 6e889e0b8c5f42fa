/*
 * Writes JSON strings by copying each run of bytes that needs no change in one piece and putting
 * escapes between the runs; the form that returns a string goes through the appending one.
 */
#include "platform/text/json.h"

namespace qz9 {

void AppendJsonString(std::string& out, std::string_view utf8, bool insideHtml) {
  static const char Hex[] = "0123456789abcdef";
  out += '"';
  std::size_t from = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const char* shortForm = b == '"' ? "\\\"" : b == '\\' ? "\\\\" : b == '\n' ? "\\n" : b == '\r' ? "\\r" : b == '\t' ? "\\t" : nullptr;
    const bool coded = !shortForm && (b < 0x20 || b == 0x7F || (insideHtml && (b == '<' || b == '>' || b == '&')));
    if (!shortForm && !coded) continue;
    out.append(utf8.substr(from, i - from));
    if (shortForm) {
      out += shortForm;
    } else {
      out += "\\u00";
      out += Hex[b >> 4];
      out += Hex[b & 15];
    }
    from = i + 1;
  }
  out.append(utf8.substr(from));
  out += '"';
}

std::string JsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonString(out, utf8);
  return out;
}

}  // namespace qz9
