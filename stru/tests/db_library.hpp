#pragma once
// Shared by the tests that need the database library: its state started afresh as the
// program's start leaves it (database/tests/test_support.hpp).
#include "database/tests/test_support.hpp"

namespace kelvo::stru::test {

using database::testing::clear_database_library;
using database::testing::start_database_library;

}  // namespace kelvo::stru::test
