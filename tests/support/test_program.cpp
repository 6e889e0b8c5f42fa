// Test support: the golden files.
#include "test_program.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace qz9::test {

// A file that cannot be opened gives empty Bytes, not an error.
Bytes Golden(const std::string& name) {
  std::ifstream in(std::string(QZ9_GOLDEN_DIR) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qz9::test
