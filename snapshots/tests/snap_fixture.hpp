#pragma once
// Shared by the tests of kelvo_snapshots: a scratch folder per test case, the files of a small
// solver run (input, panel model, particulars, geometry and time series), runs of the main
// routine with its listing, and a reader of the records of a formatted interface file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "input/kelvo_inp_items.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_files.hpp"
#include "results/solver_setup.hpp"
#include "services/tests/command_keys.hpp"
#include "services/args.hpp"
#include "services/stores.hpp"
#include "snapshots/snapshots.hpp"

namespace kelvo::snapshots::test {

namespace fs = std::filesystem;

inline std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}
inline void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
inline bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l == text) return true;
  return false;
}

// One record of a formatted interface file: its name and its words.
struct KtfRecord {
  std::string name;
  std::vector<double> words;
};
// The records of the file: a record begins on a line with a name in columns 1 to 8 and holds
// the number fields (16 columns each) of that line and of the continuation lines after it
// (blank columns 1 to 8). The text lines of the DATE and TEXT records are skipped.
inline std::vector<KtfRecord> ktf_records(const fs::path& p) {
  std::vector<KtfRecord> out;
  std::size_t text_lines = 0;  // text lines still to come of a DATE or TEXT record
  for (const std::string& l : lines_of(p)) {
    if (text_lines > 0) {
      --text_lines;
      continue;
    }
    if (!l.empty() && l[0] != ' ') {
      std::string name = l.substr(0, 8);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      out.push_back({name, {}});
    }
    if (out.empty()) continue;
    for (std::size_t c = 8; c + 1 < l.size(); c += 16) {
      const std::string field = l.substr(c, 16);
      if (field.find_first_not_of(' ') == std::string::npos) continue;
      out.back().words.push_back(std::stod(field));
    }
    // the header of a text record (1, 0, lines, characters) is followed by its lines
    const KtfRecord& r = out.back();
    if ((r.name == "DATE" || r.name == "TEXT") && r.words.size() == 4) text_lines = static_cast<std::size_t>(r.words[2]);
  }
  return out;
}
inline std::vector<KtfRecord> named(const std::vector<KtfRecord>& all, const std::string& name) {
  std::vector<KtfRecord> v;
  for (const KtfRecord& r : all)
    if (r.name == name) v.push_back(r);
  return v;
}

// A small solver run: npan panels, pressure records at the times given (the pressure of panel
// k at time t is p0 + k + t), optional motion, point-force and slender-element series.
struct SolverRun {
  int npan = 4;
  std::vector<float> times = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
  float p0 = 0.0f;
  bool motion = false;
  std::vector<float> motion_times;           // default: the pressure times
  std::vector<float> motion_values = {1, 2, 3, 180, 5, 6};  // the six values of every record
  bool point_forces = false;
  int iform = 1;
  std::vector<float> point_force_times;      // default: the pressure times
  int irud = 0;
  int irestyp = 1;
  bool slender = false;
  bool aux = false;                          // with slender: one auxiliary force at node 99
  std::string tvg_placement = " 0.0 0.0 0.0 0.0 0.0 0.0\n F\n";
  std::string extra_items;
  std::string title = "Small hull";

  void write() const {
    std::string items = " FILE_TVG = 'hull.tvg', SHIPPAR = 'hull.par', FILEPR = 'press', GRAV = 9.81, DENSITY = 1.0,\n";
    items += " IFORM = " + std::to_string(iform) + ", IRESTYP = " + std::to_string(irestyp) +
             ", IRUD = " + std::to_string(irud) + ",\n";
    if (motion) items += " FILEMOT = 'mot',\n";
    if (point_forces) items += " FILEPF = 'pf',\n";
    if (slender) items += " MOR_TOPSEL = 1,\n";
    if (aux) items += " FILEFRC = 'frc', FILE_FAUX = 'faux.inp',\n";
    spit("run.inp", "&KELVO_INP\n" + items + extra_items + "\n/\n");
    spit("hull.tvg", "Version 2.0\n" + title + "\n 0 A\n 1\n" + tvg_placement + " 1 1 1 0\n" +
                         std::string(" 0 0 0\n 1 0 0\n 0 1 0\n 1 1 0\n"));
    std::string par;
    for (int k = 1; k <= 36; ++k) {
      std::string l(49, '.');
      char field[16];
      std::snprintf(field, sizeof field, "%12.3f", 100.0 + k);
      par += l + field + "\n";
    }
    spit("hull.par", par);
    std::ostringstream geo;
    geo << " " << npan << "\n";
    for (int k = 1; k <= npan; ++k) {
      for (int c = 0; c < 4; ++c) geo << " " << k << " " << c << " " << -c << "\n";
      geo << " " << k << " 0.5 -0.5\n 0 0 -1\n " << 0.25 * k << "\n";
    }
    spit("press_geo", geo.str());
    std::ostringstream pr;
    char head[64];
    std::snprintf(head, sizeof head, "Panels and steps:%6d%7d\n", npan, static_cast<int>(times.size()));
    pr << head;
    for (float t : times) {
      pr << "  " << t;
      for (int k = 1; k <= npan; ++k) pr << (k % 5 == 0 ? "\n " : " ") << p0 + static_cast<float>(k) + t;
      pr << "\n";
    }
    spit("press", pr.str());
    if (motion) {
      const std::vector<float>& mt = motion_times.empty() ? times : motion_times;
      for (const char* suffix : {"", "_vel", "_acc"}) {
        std::ostringstream m;
        m << "title\nvariables\nzone\n";
        for (float t : mt) {
          m << " " << t;
          for (float v : motion_values) m << " " << v;
          m << "\n";
        }
        spit(std::string("mot") + suffix, m.str());
      }
    }
    if (point_forces) {
      const std::vector<float>& pt = point_force_times.empty() ? times : point_force_times;
      const int np = irud + 2;
      std::ostringstream f;
      f << (iform != 0 ? "caption\n" : "title\nvariables\nzone\n");
      for (float t : pt) {
        if (iform != 0) {
          f << " " << t;
          for (int j = 1; j <= np; ++j) f << " " << j << " " << 10 * j << " " << 100 * j;
          f << "\n";
        } else {
          for (int j = 1; j <= np; ++j) f << " " << t << " 9 9 9 " << j << " " << 10 * j << " " << 100 * j << "\n";
        }
      }
      spit("pf", f.str());
    }
    if (slender) {
      // two sections of beam element 7 (h = 2, wetted 1 and 0.5), one node 31
      spit("press_geoMorison", " 2 1\n 7 2 1 2.0\n 7 2 2 2.0\n 31\n");
      std::ostringstream s;
      s << "2D Morison Elements, Pressure Area Elements and steps:" << "     2     1" << std::string(7, ' ') << "\n";
      for (float t : times) {
        s << " " << t << "\n";
        s << " 2 4 6 1.0 20 40 60\n";
        s << " 1 1 1 0.5 10 10 10\n";
        s << " 3 3 3 30 30 30\n";
      }
      spit("pressMorison", s.str());
    }
    if (aux) {
      // forces (1, 2, 3) and moments (4, 5, 6) at every time
      std::ostringstream a;
      a << "title\nvariables\nzone\n 1\n 5.0 0.0 -1.0\n 99\n";
      for (float t : times) a << " " << t << " 1 2 3 4 5 6\n";
      spit("frc_faux", a.str());
    }
  }
};

class InScratchDir : public fio::test_support::InCaseDir {
 protected:
  void enter() override { reset(); }
  void leave() override {
    fio::close_all_units();
    reset();
  }
  static void reset() {
    services::arg_store = {};
    services::program_stores = {};
    snapshot_module = {};
    results::solver_setup = {};
    database::records = {};
    input::namelist_module = {};
  }
  // The keys of a command line, stored as the program entry does.
  static void set_keys(const std::vector<std::string>& keys) {
    services::test_support::store_command_keys("KELVO_SNAPSHOTS", keys);
  }
  // Runs body with the listing (unit 6) on listing.txt; the stop status, or -1 when body returned.
  static int run_with_listing(const std::function<void()>& body) {
    return fio::test_support::run_with_text_units({{LISTING_UNIT, "listing.txt"}}, body);
  }

  // SNAPSHOTS_MAIN with the keys; the stop status (-1 when it returned) and the listing.
  struct MainRun {
    int stop = 0;
    std::vector<std::string> listing;
  };
  static MainRun run_main(const std::vector<std::string>& keys) {
    set_keys(keys);
    MainRun r;
    bool returned = false;
    r.stop = run_until_stop([&] {
      SNAPSHOTS_MAIN();
      returned = true;
    });
    if (returned) r.stop = -1;
    r.listing = lines_of("Kelvo_snapshots.lis");
    reset();
    return r;
  }
};

}  // namespace kelvo::snapshots::test
