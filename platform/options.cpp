// The machine's command line: drive map, current drive, DOS version, display, printer.
#include "platform/options.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/disk/image_paths.h"

namespace qz9 {

namespace {

// The machine's options, shared by every program's help.
const char* const MachineHelp =
    "  --drive X=PATH   map drive X (A to H) to PATH: a folder makes a file drive,\n"
    "                   a diskette image (raw, IMD, TD0, CQM, gzip) a diskette drive,\n"
    "                   an archive (zip, 7z, tar) every image inside it; PATH may be\n"
    "                   a quoted pattern ('disks/*.img') or @LIST (a file of paths);\n"
    "                   repeat a letter to load several images, changed with Ctrl-F4\n"
    "  --current X      the drive for file names without a drive (default C);\n"
    "                   unless mapped it is the working directory\n"
    "  --dos N          the DOS major version the program is told (default 2)\n"
    "  --mono           a monochrome display (also when NO_COLOR is set)\n"
    "  --printer DEST   printer output: a file (appended) or |COMMAND\n"
    "                   (default LPT1.PRN in the working directory)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

// The "Machine options:" heading appears only after a program's own options, where two lists have
// to be told apart. The keys paragraph gets a blank line before it because MachineHelp already
// ends its last line.
std::string HelpText(const ProgramInfo& info) {
  std::string text = "Usage: " + info.name + " " + info.usage + "\n" + info.summary + "\n\n";
  if (!info.ownOptionsHelp.empty()) text += info.ownOptionsHelp + "\nMachine options:\n";
  text += MachineHelp;
  if (!info.keysHelp.empty()) text += "\n" + info.keysHelp;
  return text;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Takes "c" or "C:" and gives 'C'; "", "C:\" and "J" give nothing. The length is tested first, so
// text[0] is read only when there is a character. The cast matters because toupper is undefined
// for negative char values.
std::optional<char> DriveLetter(const std::string& text) {
  if (text.size() != 1 && !(text.size() == 2 && text[1] == ':')) return std::nullopt;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (c < 'A' || c > 'H') return std::nullopt;
  return c;
}

// Image stands for a regular file or block device by its type alone; the contents are not looked
// at here.
enum class PathKind { Missing, Folder, Image, Other };

// Symlinks are followed, so a link to a folder counts as a folder. With the error_code overload a
// failing status does not throw: a path that cannot be examined reads as Missing.
PathKind KindOf(const std::string& path) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) return PathKind::Missing;
  if (std::filesystem::is_directory(st)) return PathKind::Folder;
  if (std::filesystem::is_regular_file(st) || std::filesystem::is_block_file(st)) return PathKind::Image;
  return PathKind::Other;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// Good for one parse: the position, the result and the drive kinds build up in the object. It
// keeps references to the arguments and the program info, so both must outlive it.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, const ProgramInfo& info) : args_(args), info_(info) {}

  OptionsParse Run() {
    for (i_ = 0; i_ < args_.size() && result_.outcome == OptionsParse::Outcome::Run; ++i_) {
      // Value may move i_ on to a following argument, so the start is remembered. "--dos 3" passes
      // on both words, "--dos=3" just the one.
      const std::size_t first = i_;
      const bool machine = One(args_[i_]);
      if (machine)
        for (std::size_t k = first; k <= i_ && k < args_.size(); ++k) result_.options.passOn.push_back(args_[k]);
    }
    result_.options.programName = info_.name;
    // After help, version or an error there is no hand-off to prepare, so a half-collected list is
    // not left behind.
    if (result_.outcome != OptionsParse::Outcome::Run) result_.options.passOn.clear();
    return result_;
  }

 private:
  // Changing the outcome is what stops the loop in Run. A second call would replace the first
  // message, so callers return or fall through without failing again.
  void Fail(const std::string& text) {
    result_.outcome = OptionsParse::Outcome::Error;
    result_.message = info_.name + ": " + text;
  }

  // The value of an option: after "=" or the next argument.
  std::optional<std::string> Value(const std::string& name, const std::optional<std::string>& inline_) {
    // An empty value after "=" still counts as given: "--printer=" yields "", which the option's
    // own check then judges.
    if (inline_) return inline_;
    // The next argument is taken whatever it looks like, so "--current --mono" complains about
    // '--mono' as a drive letter. Moving i_ keeps Run from reading the value as an option.
    if (i_ + 1 < args_.size()) return args_[++i_];
    Fail(name + " needs a value (see --help)");
    return std::nullopt;
  }

  // One argument (and the value after it); true when it was a machine option.
  bool One(const std::string& arg) {
    if (info_.takesArguments && (arg == "--" || arg.empty() || arg[0] != '-')) {
      // The program's arguments begin: everything from here on is theirs.
      for (std::size_t k = arg == "--" ? i_ + 1 : i_; k < args_.size(); ++k) result_.arguments.push_back(args_[k]);
      // Ends the loop in Run. Returning false keeps these words out of passOn, which holds machine
      // options alone.
      i_ = args_.size();
      return false;
    }
    // Reached by single-dash words such as "-x", and by plain words and "--" when the program
    // takes no arguments.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      Fail("unexpected argument " + Quoted(arg) + " (see --help)");
      return false;
    }
    std::string name = arg;
    std::optional<std::string> inline_;
    // Only the first "=" splits: "--drive=A=disks" becomes the name "--drive" and the value
    // "A=disks", which Drive splits again.
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_ = arg.substr(eq + 1);
    }
    // The program's own options are looked up before the machine's, so its entry wins when both
    // use a name. A following word that is not listed for the flag is left for the next round of
    // Run.
    if (Listed(info_.flags, name)) {
      // A flag listed with "=WORD" too takes that word as its value, after "=" or as the next
      // argument ("--duplicates content").
      if (inline_ && Listed(info_.flags, name + "=" + *inline_)) result_.programOptions.push_back({name, *inline_});
      else if (inline_) Fail(name + " takes no value");
      else if (i_ + 1 < args_.size() && Listed(info_.flags, name + "=" + args_[i_ + 1]))
        result_.programOptions.push_back({name, args_[++i_]});
      else result_.programOptions.push_back({name, ""});
      return false;
    }
    if (Listed(info_.valueOptions, name)) {
      // When the value is missing, Value has already set the error and nothing is recorded.
      if (auto v = Value(name, inline_)) result_.programOptions.push_back({name, *v});
      return false;
    }
    MachineOptions& o = result_.options;
    if (name == "--help" || name == "--version" || name == "--mono") {
      if (inline_) {
        Fail(name + " takes no value");
      } else if (name == "--mono") {
        o.mono = true;
      } else {
        // The outcome ends the parse at once: "--help --bogus" shows the help, while "--bogus
        // --help" reports the error.
        result_.outcome = name == "--help" ? OptionsParse::Outcome::Help : OptionsParse::Outcome::Version;
        result_.message = name == "--help" ? HelpText(info_) : info_.name + " (KORAVEL) " + info_.version + "\n";
      }
    } else if (name == "--drive") {
      if (auto v = Value(name, inline_)) Drive(*v);
    } else if (name == "--current") {
      if (auto v = Value(name, inline_)) {
        if (auto letter = DriveLetter(*v)) o.current = *letter;
        else Fail("--current wants a drive letter A to H, not " + Quoted(*v));
      }
    } else if (name == "--dos") {
      if (auto v = Value(name, inline_)) {
        // At most three characters, so stoi cannot overflow: "255" passes, "256" fails the range
        // test, and "0255" and "-1" fail here.
        bool digits = !v->empty() && v->size() <= 3;
        for (char c : *v) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits && std::stoi(*v) <= 255) o.dos = std::stoi(*v);
        else Fail("--dos wants a version number from 0 to 255, not " + Quoted(*v));
      }
    } else if (name == "--printer") {
      if (auto v = Value(name, inline_)) {
        // A bar alone would name a pipe without a command.
        if (v->empty() || *v == "|") Fail("--printer wants a file or |COMMAND");
        else o.printer = *v;
      }
    } else {
      Fail("unknown option " + Quoted(name) + " (see --help)");
    }
    // True even after a failure above; Run then clears passOn, so the refused option is not handed
    // on.
    return true;
  }

  void Drive(const std::string& value) {
    auto eq = value.find('=');
    std::optional<char> letter = eq == std::string::npos ? std::nullopt : DriveLetter(value.substr(0, eq));
    // The letter is tested first: without "=" there is none, and eq + 1 is not computed from npos.
    // "A=" is refused because 2 >= 2, so the path below has at least one character.
    if (!letter || eq + 1 >= value.size()) {
      Fail("--drive wants X=PATH with X a drive letter A to H, not " + Quoted(value));
      return;
    }
    std::string path = value.substr(eq + 1);
    PathKind kind = KindOf(path);
    // A pattern or @LIST names images; they are expanded when the drives are mapped.
    if (kind == PathKind::Missing && (IsPattern(path) || path[0] == '@')) kind = PathKind::Image;
    if (kind == PathKind::Missing) {
      Fail("--drive " + std::string(1, *letter) + "=" + path + ": no such folder or image");
      return;
    }
    if (kind == PathKind::Other) {
      Fail("--drive " + std::string(1, *letter) + "=" + path + ": neither a folder nor a diskette image");
      return;
    }
    // emplace keeps the kind first stored for the letter. "A=one.img" then "A=two.img" is
    // accepted; a folder is refused before or after any other entry for the same letter, even a
    // second folder.
    auto [it, added] = kinds_.emplace(*letter, kind);
    if (!added && (kind == PathKind::Folder || it->second == PathKind::Folder)) {
      Fail("drive " + std::string(1, *letter) + ": takes either one folder or diskette images");
      return;
    }
    result_.options.drives.emplace_back(*letter, path);
  }

  const std::vector<std::string>& args_;
  const ProgramInfo& info_;
  std::size_t i_ = 0;
  OptionsParse result_;
  std::map<char, PathKind> kinds_;
};

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. Its flag
// and value option lists are empty, which leaves the machine's options as the only ones accepted.
const ProgramInfo& ReadProgramInfo() {
  static const ProgramInfo info{
      "qz9-read", "[OPTION]...", "KORAVEL disk read: catalogues the files of floppy diskettes.", "", {}, {}, false,
      "Keys: Ctrl-F4 changes the diskettes, Ctrl-C ends the program.\n"};
  return info;
}

OptionsParse ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info) {
  return Parser(args, info).Run();
}

OptionsParse ParseOptions(const std::vector<std::string>& args) { return ParseOptions(args, ReadProgramInfo()); }

}  // namespace qz9
