// The program rig (testing/test_program.h), the screen readers, and the golden files.
#pragma once

#include <memory>
#include <string>

#include "testing/memory_machine.h"
#include "testing/test_context.h"
#include "testing/test_program.h"

namespace qz9::test {

// Reads tests/golden/<name>.
Bytes Golden(const std::string& name);

}  // namespace qz9::test
