#pragma once
// The interface-file toolkit for the tests whose runs read a finite-element model: its module
// state started afresh (the scratch model database of an earlier run closed first), and a model
// file written formatted through the record layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "interface_files/element_refs.hpp"
#include "interface_files/geometry_access.hpp"
#include "interface_files/model_reading.hpp"
#include "interface_files/record_dictionary.hpp"
#include "interface_files/superelement_lists.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"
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

struct NamedRecord {
  std::string name;
  std::vector<float> words;  // word 2 on
};

// GELREF1 of an element: geometry (cross-section) and transformation numbers for the element.
inline NamedRecord gelref1(int internal, int geono, int transno) {
  return {"GELREF1", {static_cast<float>(internal), 1, 0, 0, 0, 0, 0, 0, static_cast<float>(geono), 0, 0,
                      static_cast<float>(transno)}};
}

// A model of one horizontal beam element along x, from (-half, y, z) to (half, y, z), with
// cross-section 7 and vertical unit vector.
inline std::vector<NamedRecord> horizontal_beam_records(double half, double y, double z) {
  const float h = static_cast<float>(half), fy = static_cast<float>(y), fz = static_cast<float>(z);
  return {
      {"IDENT", {1, 1, 3}},
      {"GNODE", {1, 1, 6, 123456}},
      {"GCOORD", {1, -h, fy, fz}},
      {"GNODE", {2, 2, 6, 123456}},
      {"GCOORD", {2, h, fy, fz}},
      {"GELMNT1", {1, 1, 15, 0, 1, 2}},
      gelref1(1, 7, 1),
      {"GUNIVEC", {1, 0, 0, 1}},
  };
}

// The message module and the toolkit started as the slender-element construction starts them
// (listing on unit 6; a second start does nothing), then the model file `file` written
// formatted on `unit` through the record layer, each record padded to 1 + 4 k words.
inline void write_fe_model(const std::string& file, const std::vector<NamedRecord>& recs, int unit) {
  int nstars = 5, mstaru = 5;
  services::MESSAG(6, nstars, mstaru);
  int status = 0, nunits = 100;
  services::MACHINE_ID(status);
  const int cd[2] = {7, 8};
  const int md[8] = {-12, -13, -14, -15, -16, -17, -18, -19};
  database::KTFTOL(6, 6, nunits, cd, 8, md, status);
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  spec.form = "FORMATTED";
  ASSERT_EQ(fio::OPEN(unit, spec), 0);
  int in = 0, out = unit, st = 0;
  database::SRES73(in, "NONE", out, "FORMATTED", 0, st);
  ASSERT_EQ(st, 0);
  auto put = [](const std::string& name, std::vector<float> w) {
    while ((w.size() + 1) % 4 != 1) w.push_back(0.0F);
    w.insert(w.begin(), static_cast<float>(w.size() + 1));
    int ierr = 0, len = static_cast<int>(w.size());
    database::PRES73(name, len, w, len, ierr);
    return ierr;
  };
  for (const NamedRecord& r : recs) ASSERT_EQ(put(r.name, r.words), 0) << r.name;
  // the end mark: a control record whose first word 0 ends the file's data
  std::vector<float> iend = {0.0F, 0.0F, 0.0F, 0.0F};
  int ierr = 0, len = 4;
  database::PRES73("IEND", len, iend, len, ierr);
  ASSERT_EQ(ierr, 0);
  out = -unit;
  database::SRES73(in, "NONE", out, "FORMATTED", 0, st);
  ASSERT_EQ(fio::CLOSE(unit), 0);
  database::records = {};
}

}  // namespace kelvo::solver::test
