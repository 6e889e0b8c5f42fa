// The one loading of libarchive.
#include "platform/disk/libarchive.h"

namespace qz9 {

const Libarchive* LoadLibarchive(std::string& problem) {
  static LazyApi<Libarchive> library("libarchive.so.13", "libarchive13", [](Libarchive& a, SharedLibrary& l) {
    QZ9_LIBARCHIVE_FUNCTIONS(QZ9_RESOLVE_FUNCTION)
  });
  return library.Get(problem);
}

}  // namespace qz9
