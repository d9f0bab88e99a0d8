#pragma once
// The interface-file toolkit's module state started afresh, for the tests whose runs read a
// finite-element model (the scratch model database of an earlier run closed first).
#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "interface_files/element_refs.hpp"
#include "interface_files/geometry_access.hpp"
#include "interface_files/model_reading.hpp"
#include "interface_files/record_dictionary.hpp"
#include "interface_files/superelement_lists.hpp"
#include "services/messag.hpp"

namespace kelvo::solver::test {

inline void reset_toolkit_state() {
  interface_files::geometry_close();
  database::reset_dhs();
  database::records = {};
  database::areas = {};
  database::toolkit = {};
  services::message_module = {};
  interface_files::geometry_model = {};
  interface_files::file_kinds = {};
  interface_files::element_refs = {};
  interface_files::integer_stack = {};
  interface_files::record_dictionary = {};
}

}  // namespace kelvo::solver::test
