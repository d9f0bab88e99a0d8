#pragma once
// Shared by the tests that need the database library: the library's own state started afresh
// with the MD-files on the units given and the message module on the print unit 61, as the
// program's start leaves them.
#include <gtest/gtest.h>

#include <vector>

#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "services/messag.hpp"

namespace kelvo::stru::test {

inline void clear_database_library() {
  database::records = {};
  database::areas = {};
  database::toolkit = {};
}

// After reset_dhs (the print capture of the database tests does it).
inline void start_database_library(const std::vector<int>& md_units) {
  clear_database_library();
  int st = 0;
  database::KTFURL(1, st);
  for (int u = 1; u <= database::TOOLKIT_UNITS; ++u)
    database::toolkit.unit_state(u) = (u == 10 || u >= 45) ? database::UNIT_INTERNAL : database::UNIT_FREE;
  database::dhs.IPSWAL = database::dhs.IPSWMD = database::dhs.IPSWCD = -1;
  services::message_module = {};
  int nstars = 5, mstaru = 5;
  services::MESSAG(61, nstars, mstaru);
  int nwr = 0;
  std::vector<int> none;
  const std::vector<int> sizes(md_units.size(), 1);
  database::OPEN00(100, static_cast<int>(md_units.size()), 0, nwr, none, sizes, std::vector<int>{7, 8}, md_units, none);
  ASSERT_EQ(database::dhs.IERR, 0);
  database::dhs.IPSWAL = 0;
}

}  // namespace kelvo::stru::test
