// The parameter file: 48 quoted lines and an end byte 26.
#include "params/params.h"

namespace qz9 {

void FillBuiltInParameters(ParameterTable& table) {
  static const char* const names[] = {"QZ9-READ", "QZ9-CAT", "QZ9-SORT", "QZ9-FIND", "QZ9-FILE", "QZ9", "DIR-LIST"};
  for (int i = 1; i <= 16; ++i) table.entry[i] = i <= 7 ? names[i - 1] : "";
}

}  // namespace qz9
