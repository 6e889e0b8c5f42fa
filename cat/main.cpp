// qz9-cat: Add Categories, the categories and descriptions of the catalogue's files.
#include "app/run_main.h"
#include "cat/categories.h"

int main(int argc, char** argv) {
  return qz9::RunMain(argc, argv, qz9::CategoriesProgramInfo(), [](qz9::Machine& machine, const qz9::ProgramRun&) {
    qz9::Context p(machine);
    p.ColourDisplay = machine.display.ColourDisplay();
    qz9::RunCategories(p);
    return 0;
  });
}
