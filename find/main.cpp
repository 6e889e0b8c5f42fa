// qz9-find: which disk holds a file, searched as it is typed or from the command line.
#include <cstdio>

#include "platform/text/shown_text.h"
#include "app/run_main.h"
#include "app/startup.h"
#include "find/find_batch.h"
#include "find/find_catalogs.h"
#include "find/find_screen.h"

int main(int argc, char** argv) {
  const qz9::ProgramInfo& info = qz9::FindProgramInfo();
  return qz9::RunMain(
      argc, argv, info,
      [](qz9::Machine& machine, const qz9::ProgramRun& run) {
        qz9::FindUsage usage = qz9::ReadFindUsage(run.parse);
        if (!usage.request) {
          std::fprintf(stderr, "qz9-find: %s\n", qz9::ShownText(usage.error).c_str());
          return 2;
        }
        qz9::Context p(machine);
        p.ColourDisplay = machine.display.ColourDisplay();
        qz9::FindCatalogs catalogs;
        if (run.batch) {
          qz9::FindOutput o = qz9::RunFindBatch(p, catalogs, *usage.request);
          std::fwrite(o.out.data(), 1, o.out.size(), stdout);
          const std::string err = qz9::ShownText(o.err, true);
          std::fwrite(err.data(), 1, err.size(), stderr);
          return o.status;
        }
        // Nothing hands to Find: where a companion would hand back, it ends.
        if (qz9::StartCompanionProgram(p) == qz9::StartOutcome::Ready)
          qz9::RunFindScreen(p, catalogs, usage.request->allCatalogs);
        return 0;
      },
      [](const qz9::OptionsParse& parse) { return qz9::ReadFindUsage(parse).batch; });
}
