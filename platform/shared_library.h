// A shared library opened at its first use (dlopen) rather than by the loader before main, so
// that a program loads only the libraries of the paths it takes: libarchive and the dozen
// libraries it pulls in are mapped when an archive is first read, never at start-up.
//
// Each user keeps one table of the functions it calls, each typed from the library's own
// header (decltype of the function), so a call through the table is checked as a direct call:
//
//   #define ARCHIVE_FUNCTIONS(X) X(archive_read_new) X(archive_read_free)
//   struct ArchiveApi { ARCHIVE_FUNCTIONS(QZ9_FUNCTION_POINTER) };
//   static LazyApi<ArchiveApi> archive("libarchive.so.13", "libarchive13",
//       [](ArchiveApi& a, SharedLibrary& l) { ARCHIVE_FUNCTIONS(QZ9_RESOLVE_FUNCTION) });
//   const ArchiveApi* api = archive.Get(problem);
#pragma once

#include <cstring>
#include <mutex>
#include <string>

namespace qz9 {

class SharedLibrary {
 public:
  // soname: the file the loader looks for ("libarchive.so.13"); package: the Debian package
  // that holds it, named in the problem when it cannot be loaded.
  SharedLibrary(const char* soname, const char* package) : soname_(soname), package_(package) {}
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library the first time (it stays loaded for the life of the process); false,
  // with the reason, when it cannot be loaded.
  bool Open(std::string& problem);
  // The function name of the opened library into f; a name it lacks leaves f null and makes
  // Resolved() false, the name kept for the problem.
  template <typename F>
  void Resolve(F& f, const char* name) {
    static_assert(sizeof(F) == sizeof(void*), "a function pointer the size of a data pointer");
    void* symbol = Symbol(name);
    std::memcpy(&f, &symbol, sizeof f);
  }
  // The problem when a function was missing (empty when every one was found).
  const std::string& Missing() const { return missing_; }

  const char* Soname() const { return soname_; }

 private:
  void* Symbol(const char* name);

  const char* soname_;
  const char* package_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  std::string problem_;
  std::string missing_;
};

// A library and the table Api of its functions, both had once for the process at the first
// Get: null, with the reason, when the library cannot be loaded or lacks a function.
template <typename Api>
class LazyApi {
 public:
  using Resolver = void (*)(Api&, SharedLibrary&);
  LazyApi(const char* soname, const char* package, Resolver resolve) : library_(soname, package), resolve_(resolve) {}

  const Api* Get(std::string& problem) {
    if (!library_.Open(problem)) return nullptr;
    std::call_once(resolved_, [this] { resolve_(api_, library_); });
    if (!library_.Missing().empty()) {
      problem = library_.Missing();
      return nullptr;
    }
    return &api_;
  }

 private:
  SharedLibrary library_;
  Resolver resolve_;
  std::once_flag resolved_;
  Api api_{};
};

}  // namespace qz9

// One member of a function table: a pointer typed as the function the library's header declares.
#define QZ9_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
// Resolving that member by its name (inside LazyApi's resolver, over a table a and library l).
#define QZ9_RESOLVE_FUNCTION(name) l.Resolve(a.name, #name);
