// The start of a companion program: no date check and no title screen; the parameters, the
// colours, an interrupted commit finished or rolled back, and the index.
#pragma once

#include <string>

#include "platform/machine.h"

namespace qz9 {

struct Context;

// The colours in force from parameter entries 14 to 16.
void TakeColours(Context& p);

enum class StartOutcome {
  Ready,     // the catalogue is loaded and holds disks
  HandBack,  // the user gave up at a prompt, or the catalogue holds no disk: back to entry 1
};

// The screen form: the parameter file's drive prompt when it is not found (a damaged file
// ends the program with one line naming it), the colours of entries 14 to 16, the index with
// its "Drive containing ...:" prompt, where Esc hands back since only the 'Disk Read' program
// starts a new catalogue; "The catalog holds no disks." and a pause when it is empty.
// The first screen of every program: text mode, the normal colours, "Loading data..." at row 12.
void ShowLoadingScreen(Context& p);
StartOutcome StartCompanionProgram(Context& p);

// The batch form: the same steps without a screen or a question.
struct BatchStart {
  enum class Outcome {
    Ready,      // the index is loaded (empty and StartNewCatalog set when there was none and
                // createWhenMissing was asked)
    NoCatalog,  // no index file (or one whose counts cannot be read) on the data drive
    Failed,     // no parameter file, a damaged file, the lock not had, an unfinished commit
  } outcome = Outcome::Ready;
  std::string message;  // one line for standard error, naming the file
  std::string warning;  // Ready, but a line for standard error first (a reader past a damaged journal)
};
// mode: Exclusive for a program that changes the catalogue; Shared for one that only reads
// (the hold is taken exclusive only when an interrupted change lies there to be finished).
BatchStart StartBatchProgram(Context& p, bool createWhenMissing, LockMode mode);

}  // namespace qz9
