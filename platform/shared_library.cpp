// dlopen and dlsym behind SharedLibrary.
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace qz9 {

bool SharedLibrary::Open(std::string& problem) {
  std::call_once(opened_, [this] {
    // Every symbol bound now, and kept to this library's users (none leaks into the program's
    // own namespace).
    handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      problem_ = std::string(soname_) + " cannot be loaded (" + (why ? why : "not found") +
                 "): the package " + package_ + " provides it";
    }
  });
  if (!handle_) problem = problem_;
  return handle_ != nullptr;
}

void* SharedLibrary::Symbol(const char* name) {
  void* symbol = handle_ ? ::dlsym(handle_, name) : nullptr;
  if (!symbol && missing_.empty())
    missing_ = std::string(soname_) + " lacks the function " + name + ": the package " + package_ +
               " is not the version this program was built for";
  return symbol;
}

}  // namespace qz9
