// Libraries opened at their first use: a function table resolved from a real library and
// called, and the problems when the library or one of its functions is missing.
#include "platform/shared_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/disk/libarchive.h"

namespace qz9 {
namespace {

#define QZ9_TEST_ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)

struct ZlibApi {
  QZ9_TEST_ZLIB_FUNCTIONS(QZ9_FUNCTION_POINTER)
};

TEST(SharedLibrary, ATableResolvedFromALibraryCallsItsFunctions) {
  LazyApi<ZlibApi> library("libz.so.1", "zlib1g",
                           [](ZlibApi& a, SharedLibrary& l) { QZ9_TEST_ZLIB_FUNCTIONS(QZ9_RESOLVE_FUNCTION) });
  std::string problem;
  const ZlibApi* zlib = library.Get(problem);
  ASSERT_NE(zlib, nullptr) << problem;
  EXPECT_EQ(problem, "");
  EXPECT_STREQ(zlib->zlibVersion(), ::zlibVersion());
  const Bytef text[] = "123456789";
  // The CRC-32 check value of "123456789".
  EXPECT_EQ(zlib->crc32(0, text, 9), 0xCBF43926u);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsSaidWithThePackageThatHoldsIt) {
  struct Case {
    const char* soname;
    LazyApi<ZlibApi>::Resolver resolve;
    std::string said;
  };
  const Case cases[] = {
      {"libqz9-no-such-library.so.7", [](ZlibApi& a, SharedLibrary& l) { l.Resolve(a.zlibVersion, "zlibVersion"); },
       "libqz9-no-such-library.so.7 cannot be loaded (libqz9-no-such-library.so.7: cannot open shared object file: "
       "No such file or directory): the package qz9-test-package provides it"},
      {"libz.so.1",
       [](ZlibApi& a, SharedLibrary& l) {
         l.Resolve(a.zlibVersion, "zlibVersion");
         l.Resolve(a.crc32, "qz9_no_such_function");
       },
       "libz.so.1 lacks the function qz9_no_such_function: the package qz9-test-package is not the version this "
       "program was built for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    LazyApi<ZlibApi> library(c.soname, "qz9-test-package", c.resolve);
    std::string problem;
    EXPECT_EQ(library.Get(problem), nullptr);
    EXPECT_EQ(problem, c.said);
    // Asked again, the same answer: the library is tried, and its functions looked up, once.
    problem.clear();
    EXPECT_EQ(library.Get(problem), nullptr);
    EXPECT_EQ(problem, c.said);
  }
}

TEST(SharedLibrary, LibarchiveIsLoadedWithEveryFunctionTheReadersCall) {
  std::string problem;
  const Libarchive* archive = LoadLibarchive(problem);
  ASSERT_NE(archive, nullptr) << problem;
  struct archive* a = archive->archive_read_new();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(archive->archive_read_support_format_zip(a), ARCHIVE_OK);
  archive->archive_read_free(a);
}

}  // namespace
}  // namespace qz9
