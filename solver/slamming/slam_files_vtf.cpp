// The slamming viewer file: a text VTF file written block by block, with one scratch record per
// block from which the step tables are written at the end of the viewer window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_files.hpp"

namespace kelvo::solver {

namespace {

constexpr const char* kScratchName = "vtf_scratch.dat";

// One line of the scratch file: which element block, and which results block for which scalar,
// belongs to a step. Scalar 0 marks a record that only announces geometry; reserved is written as
// 0.
struct ScratchRecord {
  float time = 0;
  int step = 0, element = 0, scalar = 0, reserved = 0, results = 0;
};

struct ScalarText {
  int scalar;
  const char* name;
  const char* description;
};
// The numbers are those given to scratch() by VTF_SLAM_UPDATE, and the order is that of the tables
// at the end of the file. Scalars 1 and 2 belong to the set-up and are handled separately.
constexpr ScalarText kScalars[] = {
    {3, "Slamming coefficients", "Slamming coefficients"},
    {4, "Added mass (psi)", "Added mass distribution"},
    {5, "3d/2d spacing relative to radius", "3d/2d spacing relative to radius"},
    {6, "Slamming pressure Cs", "Slamming pressure Cs"},
    {7, "Slamming pressure added mass (prev acc)", "Slamming pressure added mass (prev acc)"},
    {8, "Slamming pressure", "Slamming pressure"},
};

// The write status is dropped, so unlike a failed open, a failed write to the viewer file does not
// stop the run.
void put(std::string_view text) { (void)fio::write_line(slam_files.vtf.unit, text); }
void put(std::string_view word, int n) { put(std::string(word) + std::to_string(n)); }
void put_named(const char* key, std::string_view text) { put(std::string(key) + " \"" + std::string(text) + "\""); }

// Nine significant digits are enough to recover a float exactly, and seventeen do the same for a
// double.
std::string number(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  return b;
}
std::string number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}
// Picks the float or double form of number() by the type of each argument, so single precision
// values are not printed with meaningless digits.
template <class... V>
void put_numbers(const V&... v) {
  std::string s;
  auto add = [&s](const std::string& t) {
    if (!s.empty()) s.push_back(' ');
    s.append(t);
  };
  (add(number(v)), ...);
  put(s);
}
void put_ints(std::initializer_list<int> v) {
  std::string s;
  for (int i : v) {
    if (!s.empty()) s.push_back(' ');
    s.append(std::to_string(i));
  }
  put(s);
}

std::string three_decimals(float t) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", static_cast<double>(t));
  return b;
}
// "," and the number after a list of numbers
void append_item(std::string& list, int n) {
  list.push_back(',');
  list.append(std::to_string(n));
}

void put_stepname(float time) { put("%STEPNAME \"Time= " + three_decimals(time) + " (sec)\""); }

// The integer fields are ten wide, so numbers of up to nine digits keep a blank before them, which
// the list-directed read in read_scratch needs. The time goes through the file with three
// decimals, and the step names take it from there.
void scratch(float time, int step, int element, int scalar, int results) {
  char b[96];
  std::snprintf(b, sizeof b, "%s%10d%10d%10d%10d%10d", three_decimals(time).c_str(), step, element, scalar, 0,
                results);
  (void)fio::write_line(slam_files.vtf.scratch, b);
}

// The values are written by the callback, one per element, in the order in which the element block
// lists its elements.
void results_block(int results, int element, const std::function<void()>& values) {
  put("*RESULTS ", results);
  put("%DIMENSION 1");
  put("%PER_ELEMENT #", element);
  values();
}

void panel_values(const FArray<float, 1>& v, int n) {
  for (int i = 1; i <= n; ++i) put(number(v(i)));
}

[[noreturn]] void stop_with(int listing, std::initializer_list<std::string> lines) {
  for (const auto& l : lines) slam_line(listing, l);
  STOP_PROGRAM(0);
}

int open_replace(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "REPLACE";
  spec.form = "FORMATTED";
  return fio::OPEN(unit, spec);
}

// The scratch records from the start of the file.
std::vector<ScratchRecord> read_scratch() {
  std::vector<ScratchRecord> r;
  const int u = slam_files.vtf.scratch;
  // The tables are made one after the other from the same records, so each reading starts again at
  // the beginning. A failed rewind gives an empty list.
  if (fio::REWIND(u) != 0) return r;
  for (;;) {
    ScratchRecord s;
    fio::Reader rd(u, "*");
    rd >> s.time >> s.step >> s.element >> s.scalar >> s.reserved >> s.results;
    // End of file and a failed read both end the loop; the records read up to then are returned.
    if (rd.finish() != 0) break;
    r.push_back(s);
  }
  return r;
}

}  // namespace

// Must come before the updates. It uses element 1 for the hull and results 1 and 2 for the set-up
// values, which is why the counters in SlamVtfState start at 2 and 3.
void VTF_SLAM_INIT(const SlamVtfInit& a, const SlamModule& m) {
  SlamVtfState& v = slam_files.vtf;
  const int n = a.nA + a.nB;
  // Resets the counters and clears finished, so that a new file can follow a finished one.
  v = {};
  v.unit = a.unit;
  v.scratch = a.scratch;
  v.pval.resize(std::max(n, 0));
  // Trailing blanks of a padded name would otherwise become part of the file name.
  std::string name = a.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (open_replace(v.unit, name) != 0)
    stop_with(a.listing, {"ERROR: Error found in opening slamming vtf file", name});
  if (open_replace(v.scratch, kScratchName) != 0)
    stop_with(a.listing, {"ERROR: Error found in opening slamming vtf scratch file"});
  const float time = a.t / std::sqrt(a.GRAV);
  put("*VTF-1.00");
  put("*ELEMENTS ", 1);
  put_named("%NAME", "hull panels");
  put_named("%DESCRIPTION", "tvg and dry_geo panels");
  put("%NODES #", 1);
  put("%QUADS");
  // Each panel has its own four nodes, numbered 4 i - 3 to 4 i, so the node block below must write
  // four points per panel in the same order.
  for (int i = 1; i <= n; ++i) put_ints({4 * i - 3, 4 * i - 2, 4 * i - 1, 4 * i});
  put("*NODES ", 1);
  for (int i = 1; i <= n; ++i) {
    // element_index leads from the panel number to the element whose corners are used; panel
    // values later keep the panel order.
    const int e = (*a.element_index)(i);
    for (int c = 1; c <= 4; ++c) {
      const int node = (*a.corners)(c, e);
      put_numbers((*a.nodes)(1, node), (*a.nodes)(2, node), (*a.nodes)(3, node));
    }
  }
  v.pval.fill(0.0f);
  for (int j = 1; j <= m.nsec; ++j) {
    const SlamPanelList& l = m.slamsec(j).plist;
    // The section numbers are added up, so a panel in sections 1 and 3 shows 4, and one in no
    // section shows 0.
    for (int k = 1; k <= l.npan_box; ++k) v.pval(l.panels(k).ipan) += static_cast<float>(j);
  }
  results_block(1, 1, [&] { panel_values(v.pval, n); });
  // The set-up blocks are recorded under step 0, apart from the updates, whose steps start at 2.
  scratch(time, 0, 1, 1, 1);
  v.pval.fill(0.0f);
  for (int j = 1; j <= m.nsec; ++j) {
    const SlamPanelList& l = m.slamsec(j).plist;
    // Here the value is assigned, not added: a panel listed by several sections keeps the radius
    // of the last one.
    for (int k = 1; k <= l.npan_box; ++k)
      v.pval(l.panels(k).ipan) = static_cast<float>(std::sqrt(l.panels(k).radius2));
  }
  results_block(2, 1, [&] { panel_values(v.pval, n); });
  scratch(time, 0, 1, 2, 2);
}

void VTF_SLAM_UPDATE(const SlamVtfUpdate& a, const SlamModule& m) {
  SlamVtfState& v = slam_files.vtf;
  if (v.finished) return;  // the scratch file is closed: the step tables end the file
  // lev counts from 0 and the history arrays from 1. K names this call's step in all of its
  // records.
  const int n = a.npan, K = v.step, lev1 = a.lev + 1;
  const float time = a.t / std::sqrt(a.GRAV);
  FArray<float, 1> work(std::max(n, 0));
  // The pressure from the accelerations of entry lev1, built from the panel's own modal pressures
  // and summed in double precision.
  auto p_am = [&](const SlamPanel& r) {
    double s = 0;
    for (int k = 1; k <= a.nmot; ++k) s += static_cast<double>((*a.sacc)(lev1, k)) * r.p_mode(k);
    return s;
  };
  // one block of the values of the contact sections' panels over the initial value
  auto panel_block = [&](int scalar, float initial, const std::function<double(const SlamPanel&, const SlamSection&)>& f) {
    // Panels outside the wet sections keep the initial value. The block is written even when no
    // section is wet, so a step has its six panel blocks in any case. A panel shared by two wet
    // sections shows the value of the later one.
    work.fill(initial);
    for (int j = 1; j <= m.nsec; ++j) {
      const SlamSection& s = m.slamsec(j);
      if (!s.wet) continue;
      for (int k = 1; k <= s.plist.npan_box; ++k) {
        const SlamPanel& r = s.plist.panels(k);
        work(r.ipan) = static_cast<float>(f(r, s));
      }
    }
    results_block(v.results, 1, [&] { panel_values(work, n); });
    scratch(time, K, 1, scalar, v.results);
    ++v.results;
  };
  panel_block(3, 0.0f, [](const SlamPanel& r, const SlamSection&) { return r.cs; });
  panel_block(4, 0.0f, [](const SlamPanel& r, const SlamSection&) { return r.psi; });
  panel_block(6, 0.0f, [](const SlamPanel& r, const SlamSection&) { return r.p_cs; });
  panel_block(7, 0.0f, [&](const SlamPanel& r, const SlamSection&) { return p_am(r); });
  panel_block(8, 0.0f, [&](const SlamPanel& r, const SlamSection&) { return p_am(r) + r.p_cs; });
  // The distance in the y-z plane from the panel centre to the nearest snapshot node, relative to
  // the panel radius: a squared distance of 4 with radius2 = 1 gives 2. Panels outside the wet
  // sections show 10.
  panel_block(5, 10.0f, [](const SlamPanel& r, const SlamSection& s) {
    double d2 = std::numeric_limits<double>::max();
    for (int k = 1; k <= s.snap.np; ++k) {
      const double dy = s.snap.y(k) - r.centroid[1], dz = s.snap.z(k) - r.centroid[2];
      d2 = std::min(d2, dy * dy + dz * dz);
    }
    return std::sqrt(d2 / r.radius2);
  });

  // The wet sections are counted first, because the quadrilaterals of the surface blocks are
  // written before the loop that writes their nodes.
  int nc = 0;
  for (int j = 1; j <= m.nsec; ++j) nc += m.slamsec(j).wet ? 1 : 0;
  if (nc > 0) {
    // M and M + 1 are taken by the two surfaces, and the point blocks of the sections follow from
    // M + 2.
    const int M = v.element;
    auto surface = [&](int block, const char* name, const char* description, bool incident) {
      put("*ELEMENTS ", block);
      put_named("%NAME", name);
      put_named("%DESCRIPTION", description);
      put("%NODES #", block);
      put("%QUADS");
      // s numbers the wet sections without gaps, unlike the section index j, because dry sections
      // write no nodes.
      for (int s = 1; s <= nc; ++s) put_ints({4 * s - 3, 4 * s - 2, 4 * s - 1, 4 * s});
      put("*NODES ", block);
      for (int j = 1; j <= m.nsec; ++j) {
        const SlamSection& s = m.slamsec(j);
        if (!s.wet) continue;
        const SlamSnapshot& p = s.snap;
        const float x = static_cast<float>(p.centre[0]), w = static_cast<float>(p.strip_length);
        // The surface is drawn wider than the snapshot by 20 % on both sides: points from y = -5
        // to 5 give d = 10 and a strip from -7 to 7.
        const float d = static_cast<float>(p.y(p.np)) - static_cast<float>(p.y(1));
        const float y_lo = static_cast<float>(p.y(1)) - 0.2f * d, y_hi = static_cast<float>(p.y(p.np)) + 0.2f * d;
        // The same flat strip is used for both surfaces; only the height above the section's
        // bottom differs, hg for the incident wave and h for the slamming surface.
        const float z = static_cast<float>(p.z_bottom + (incident ? p.hg : p.h));
        put_numbers(x - w / 2, y_lo, z);
        put_numbers(x - w / 2, y_hi, z);
        put_numbers(x + w / 2, y_hi, z);
        put_numbers(x + w / 2, y_lo, z);
      }
      // Records the geometry alone. v.results is not advanced, since no results block goes with
      // it.
      scratch(time, K, block, 0, v.results);
    };
    surface(M, "Slam surface", "Elevation of slamming surface", false);
    surface(M + 1, "Incident surface", "Elevation incident wave", true);
    v.element = M + 2;
    for (int j = 1; j <= m.nsec; ++j) {
      const SlamSection& s = m.slamsec(j);
      if (!s.wet) continue;
      const SlamSnapshot& p = s.snap;
      // R appears only in the geometry record; the results blocks of the section are R + 1 for cs
      // and R + 2 for psi. With one wet section in the first update, the panels use results 3 to
      // 8, the surfaces elements 2 and 3, and the section element 4 with results 10 and 11. The
      // next free numbers are then element 5 and results 12.
      const int E = v.element, R = v.results;
      put("*ELEMENTS ", E);
      put_named("%NAME", "Slamming sec " + std::to_string(j));
      put_named("%DESCRIPTION", "Centeroids of 2dbem calculations");
      put("%NODES #", E);
      put("%POINTS");
      for (int k = 1; k <= p.np; ++k) put(std::to_string(k));
      put("*NODES ", E);
      for (int k = 1; k <= p.np; ++k) put_numbers(p.centre[0], p.y(k), p.z(k));
      scratch(time, K, E, 0, R);
      results_block(R + 1, E, [&] {
        for (int k = 1; k <= p.np; ++k) put(number(p.cs(k)));
      });
      scratch(time, K, E, 3, R + 1);
      results_block(R + 2, E, [&] {
        for (int k = 1; k <= p.np; ++k) put(number(p.psi(k)));
      });
      scratch(time, K, E, 4, R + 2);
      v.results = R + 3;
      v.element = E + 1;
    }
  }
  // Written in every step, wet or dry, and read back by step number from the transformation table.
  put("*TRANSFORMATIONRESULT ", K);
  const float* T = a.rotation;
  put_numbers(T[0], T[1], T[2]);
  put_numbers(T[3], T[4], T[5]);
  put_numbers(T[6], T[7], T[8]);
  const float xo = (*a.xoff)(lev1), yo = (*a.yoff)(lev1);
  // The translation is the displacement less the path of the reference frame: a displacement of
  // 120, reference speed 5, a.t = 20 and offset 0 leave 20. a.t is used as given here, not the
  // scaled time of the step names.
  put_numbers((*a.sdis)(lev1, 1) - (a.REFSPEEDX * a.t - xo), (*a.sdis)(lev1, 2) - (a.REFSPEEDY * a.t - yo),
              (*a.sdis)(lev1, 3));
  v.step = K + 1;
}

// Turns the scratch records into the step tables that tell the viewer which blocks to show when.
// It relies on the records of a step standing together, as the updates write them.
void VTF_SLAM_FINISH() {
  SlamVtfState& v = slam_files.vtf;
  // geometry
  {
    const std::vector<ScratchRecord> r = read_scratch();
    put("*GLVIEWGEOMETRY 1");
    put_named("%NAME", "Slamming details");
    put_named("%DESCRIPTION", "Everything...");
    std::string list;
    for (std::size_t i = 0; i < r.size(); ++i) {
      // A change of step ends the element list and starts a new one. The record before it is
      // enough to avoid repeats, because the records of one element follow each other within a
      // step: the first update with one wet section gives 1,2,3,4.
      if (i == 0 || r[i].step != r[i - 1].step) {
        if (!list.empty()) put(list);
        put("%STEP ", r[i].step);
        put_stepname(r[i].time);
        put("%ELEMENTS");
        list = std::to_string(r[i].element);
      } else if (r[i].element != r[i - 1].element) {
        append_item(list, r[i].element);
      }
    }
    if (!list.empty()) put(list);
  }
  // transformations
  {
    const std::vector<ScratchRecord> r = read_scratch();
    put("*GLVIEWTRANSFORMATION 1");
    // Starts at the second record, so step 0 gets no entry; the set-up wrote no transformation for
    // it.
    for (std::size_t i = 1; i < r.size(); ++i)
      if (r[i].step != r[i - 1].step) {
        put("%STEP ", r[i].step);
        put_stepname(r[i].time);
        put(std::to_string(r[i].step));
      }
  }
  // the set-up scalars, shown at every step
  const std::pair<int, const char*> setup_scalars[] = {{1, "Slamming regions"}, {2, "Kelvo panel radius"}};
  // The results block of these scalars carries the same number as the scalar and is repeated at
  // each step, since the values are written only once.
  for (const auto& [i, text] : setup_scalars) {
    const std::vector<ScratchRecord> r = read_scratch();
    put("");
    put("*GLVIEWSCALAR ", i);
    put_named("%NAME", text);
    put_named("%DESCRIPTION", text);
    for (std::size_t k = 0; k < r.size(); ++k)
      if (k == 0 || r[k].step != r[k - 1].step) {
        put("%STEP ", r[k].step);
        put_stepname(r[k].time);
        put(std::to_string(i));
      }
  }
  // A scalar can have several results blocks in one step, one for the panels and one per wet
  // section. In the example of one wet section, step 2 lists 3,10 for scalar 3 and 4,11 for scalar
  // 4.
  for (const ScalarText& sc : kScalars) {
    const std::vector<ScratchRecord> r = read_scratch();
    put("*GLVIEWSCALAR ", sc.scalar);
    put_named("%NAME", sc.name);
    put_named("%DESCRIPTION", sc.description);
    if (r.empty()) continue;
    // The first record is from the set-up, so the first match in a later step differs from it and
    // opens a new %STEP.
    int prev_step = r[0].step, prev_results = r[0].results;
    std::string list;
    for (std::size_t k = 1; k < r.size(); ++k) {
      if (r[k].scalar != sc.scalar) continue;
      if (r[k].results == prev_results && r[k].step == prev_step) continue;
      // prev_step is the step of the last matching record, not of the record just before; records
      // of other scalars in between do not break up the list.
      if (r[k].step == prev_step && !list.empty()) {
        append_item(list, r[k].results);
      } else {
        if (!list.empty()) put(list);
        put("%STEP ", r[k].step);
        put_stepname(r[k].time);
        list = std::to_string(r[k].results);
      }
      prev_step = r[k].step;
      prev_results = r[k].results;
    }
    if (!list.empty()) put(list);
  }
  (void)fio::CLOSE(v.scratch);
  // From here VTF_SLAM_UPDATE returns at once, as it could no longer record its blocks in the
  // closed scratch file.
  v.finished = true;
}

}  // namespace kelvo::solver
