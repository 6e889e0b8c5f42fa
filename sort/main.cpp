// qz9-sort: the Sort and Print program of the KORAVEL file catalogue.
#include <cstdio>

#include "platform/text/shown_text.h"
#include "app/run_main.h"
#include "sort/sort_batch.h"
#include "sort/sort_program.h"

// Hands RunMain a callback that runs the interactive program when run.batch is false, and that for
// a batch request writes the result to standard output, the errors to standard error, and returns
// the status.
int main(int argc, char** argv) {
  return qz9::RunMain(
      argc, argv, qz9::SortProgramInfo(),
      [](qz9::Machine& machine, const qz9::ProgramRun& run) {
        if (!run.batch) {
          qz9::SortProgram p(machine);
          p.ColourDisplay = machine.display.ColourDisplay();
          qz9::RunSortProgram(p);
        }
        qz9::Context p(machine);
        qz9::BatchResult result = qz9::RunSortBatch(p, qz9::ReadBatchRequest(run.parse));
        // The flush is part of the test because buffered bytes may fail only when they are really
        // written. On failure the status is 1 and the batch's own errors are not printed.
        if (!result.output.empty() &&
            (std::fwrite(result.output.data(), 1, result.output.size(), stdout) != result.output.size() ||
             std::fflush(stdout) != 0)) {
          std::fputs("qz9-sort: standard output could not be written\n", stderr);
          return 1;
        }
        std::fputs(qz9::ShownText(result.errors, true).c_str(), stderr);
        return result.status;
      },
      qz9::IsBatchRun);
}
