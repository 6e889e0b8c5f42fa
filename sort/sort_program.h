// qz9-sort: the Sort and Print program. One form, then the report on the printer, on the
// screen or in a file; the batch form writes it to standard output or a host file.
#pragma once

#include <optional>
#include <string>

#include "app/context.h"
#include "app/run_main.h"
#include "sort/sort_output.h"
#include "sort/sort_records.h"

namespace qz9 {

// The machine's keyboard, with the last key read kept: a one-character field ends alike on
// Enter and on a typed character, and the form must tell them apart.
class WatchedKeyboard : public Keyboard {
 public:
  explicit WatchedKeyboard(Keyboard& keyboard) : keyboard_(keyboard) {}
  std::optional<Key> ReadKey(int timeoutMs) override {
    std::optional<Key> key = keyboard_.ReadKey(timeoutMs);
    if (key) last_ = *key;
    return key;
  }
  void DiscardTypeAhead() override { keyboard_.DiscardTypeAhead(); }
  int LockState() override { return keyboard_.LockState(); }
  bool TellsLockState() override { return keyboard_.TellsLockState(); }
  const Key& Last() const { return last_; }

 private:
  Keyboard& keyboard_;
  Key last_;
};

// The machine as the program sees it: the same services, the keyboard watched.
struct WatchedMachine {
  explicit WatchedMachine(Machine& m)
      : watchedKeys(m.keyboard),
        watchedMachine{m.display, watchedKeys, m.speaker, m.clock, m.printer, m.launcher, m.drives, m.options} {}
  WatchedKeyboard watchedKeys;
  Machine watchedMachine;
};

enum class OutputTo { Printer, Screen, File };

// The answers of the form, kept from one run to the next.
struct SortForm {
  Selection selection;
  OutputTo output = OutputTo::Screen;
  std::string fileName;  // empty until the program has started: then entry 13 + entry 5 + ".TXT"
  OutputFormat format = OutputFormat::Text;
};

struct SortProgram : private WatchedMachine, Context {
  explicit SortProgram(Machine& m) : WatchedMachine(m), Context(watchedMachine) {}

  const WatchedKeyboard& Keys() const { return watchedKeys; }

  SortForm form;
  // A message for row 25, shown with the form until the next key.
  std::string message;
};

// The screen form: the start of a companion, the form and its runs; Esc hands back to the
// 'Disk Read' program (never returns).
[[noreturn]] void RunSortProgram(SortProgram& p);
// The form until Esc (LastKey 27); each F10 (or Enter on the last field) runs it.
void SortFormScreen(SortProgram& p);
// One run of the form's answers: printer, screen or file.
void RunForm(SortProgram& p);

// The report on the printer; the viewer; the file. Each shows its own failures and leaves a
// message for the form where it has one.
void PrintReport(SortProgram& p, const CatalogSnapshot& snapshot);
void ShowReport(SortProgram& p, const CatalogSnapshot& snapshot);
void WriteReportFile(SortProgram& p);

// The viewer over lines: headings on rows 1 to 3, the lines on rows 4 to 24, row 25
// "Lines a-b of N"; Esc goes back.
void ViewLines(Context& p, const std::vector<std::string>& heading, const std::vector<std::string>& lines);

// The batch form runs when any of the program's own options is given.
bool IsBatchRun(const OptionsParse& parse);
const ProgramInfo& SortProgramInfo();

}  // namespace qz9
