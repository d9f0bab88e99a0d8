#include "input/vantor.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "input/detail.hpp"
#include "input/faux.hpp"
#include "input/input_files.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

VantorModule vantor;

namespace {

using detail::free_line;
using detail::given;
using detail::trimmed;

constexpr float kTimeTolerance = 1.0e-6f;
// An 80-character card line holds fewer values than this.
constexpr int kMaxDimensions = 10;

// What a header must hold: the motion files carry 6 values per node, the tower-end file 8 per
// node and the mooring file 7 per line.
enum class Group { Motion, TowerEnd, Mooring };

int values_required(Group g) {
  switch (g) {
    case Group::Motion: return 6;
    case Group::TowerEnd: return 8;
    case Group::Mooring: return 7;
  }
  return 0;
}

[[noreturn]] void stop_run() { STOP_PROGRAM(0); }

std::string group_name(std::string_view stem, char kind, int group) {
  return trimmed(stem) + "." + kind + std::to_string(group);
}

[[nodiscard]] int open_text(int unit, const std::string& name) {
  fio::OpenSpec s;
  s.file = name;
  s.status = "OLD";
  s.action = "READ";
  s.form = "FORMATTED";
  return fio::OPEN(unit, s);
}

[[nodiscard]] int open_binary(int unit, const std::string& name) {
  fio::OpenSpec s;
  s.file = name;
  s.status = "OLD";
  s.action = "READ";
  s.form = "UNFORMATTED";
  s.access = "STREAM";
  return fio::OPEN(unit, s);
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

[[noreturn]] void bad_card(int listing, std::string_view card, const std::string& name, const std::string& text) {
  free_line(listing, "ERROR: Error reading the ", card, " card of the Vantor file ", name);
  free_line(listing, text);
  stop_run();
}

// Reads the cards of the header open on unit (lines until the end of the file or the first line
// that cannot be read) and holds them to the rules of its group.
VantorHeader read_cards(int unit, int listing, const std::string& name, Group group) {
  VantorHeader h;
  bool found[4] = {false, false, false, false};  // NDIMENS, DIMENS, MIN, STEP
  std::string raw;
  while (fio::read_line(unit, raw) == 0) {
    const std::string text = raw.substr(0, std::min<std::size_t>(raw.size(), 80));
    std::string word;
    if (starts_with(text, "NDIMENS")) {
      int n = 0;
      fio::Reader r(std::string_view(text), "*");
      r >> word >> n;
      if (r.finish() != 0) bad_card(listing, "NDIMENS", name, text);
      if (n == 0) {
        free_line(listing, "ERROR: NDIMENS is zero.");
        stop_run();
      }
      if (n < 2 || n > kMaxDimensions) {
        // the data need at least the values per block and the records
        free_line(listing, "ERROR: NDIMENS must lie from 2 to", kMaxDimensions, "; found", n);
        free_line(listing, name);
        stop_run();
      }
      h.ndimens = n;
      found[0] = true;
    } else if (starts_with(text, "DIMENS")) {
      if (!found[0]) {
        // DIMENS holds as many extents as NDIMENS says
        free_line(listing, "ERROR: DIMENS card before the NDIMENS card in the Vantor file ", name);
        stop_run();
      }
      FArray<int, 1> d({1, h.ndimens});
      fio::Reader r(std::string_view(text), "*");
      r >> word >> d;
      if (r.finish() != 0) bad_card(listing, "DIMENS", name, text);
      h.dimens = std::move(d);
      if (h.values() != values_required(group)) {
        free_line(listing, "ERROR: 6 Dof motions are required.");
        stop_run();
      }
      for (int i = 1; i <= h.ndimens; ++i) {
        if (h.dimens(i) < 0) {
          free_line(listing, "ERROR: A negative extent in the DIMENS card of the Vantor file ", name);
          free_line(listing, text);
          stop_run();
        }
      }
      if (group == Group::Motion) {
        if (h.blocks() == 0) {
          // the motion reader takes the first node of every record
          free_line(listing, "ERROR: No motion node in the Vantor prescribed motion file ", name);
          stop_run();
        }
        if (h.blocks() != 1) {
          free_line(listing, "WARNING: There are more than one position input for motions.");
          free_line(listing, "         Only the first node is imported at each time step.");
          free_line(listing, name);
        }
      } else if (h.records() == 0) {
        free_line(listing, "ERROR: The input time duration is zero.");
        stop_run();
      }
      found[1] = true;
    } else if (starts_with(text, "MIN ")) {
      fio::Reader r(std::string_view(text), "*");
      r >> word >> h.tmin;
      if (r.finish() != 0) bad_card(listing, "MIN", name, text);
      found[2] = true;
    } else if (starts_with(text, "STEP")) {
      fio::Reader r(std::string_view(text), "*");
      r >> word >> h.tstep;
      if (r.finish() != 0) bad_card(listing, "STEP", name, text);
      found[3] = true;
    }
  }
  static const char* const missing[4] = {
      "ERROR: NDIMENS card can not be found.", "ERROR: DIMENS card can not be found.",
      "ERROR: MIN card can not be found.", "ERROR: STEP card can not be found."};
  for (int k = 0; k < 4; ++k) {
    if (!found[k]) {
      free_line(listing, missing[k]);
      stop_run();
    }
  }
  h.tmax = static_cast<float>(h.records() - 1) * h.tstep + h.tmin;
  return h;
}

// The three times of the motion files (78, 79, 80) must agree.
void check_motion_times(int listing, const VantorHeader (&h)[3]) {
  struct Check {
    const char* message;
    const char* label;
    float VantorHeader::* value;
  };
  static const Check checks[3] = {
      {"ERROR: Inconsistent starting time step from VANTOR prescribed % files", "tmin= ", &VantorHeader::tmin},
      {"ERROR: Inconsistent maximum time from VANTOR prescribed % file", "tmax= ", &VantorHeader::tmax},
      {"ERROR: Inconsistent time step from VANTOR prescribed % files", "tstep= ", &VantorHeader::tstep}};
  for (const Check& c : checks) {
    const float a = h[0].*c.value, b = h[1].*c.value, v = h[2].*c.value;
    if (std::max({a, b, v}) - std::min({a, b, v}) > kTimeTolerance) {
      free_line(listing, c.message);
      free_line(listing, c.label, a, " , ", b, " or", v, "  ???");
      stop_run();
    }
  }
  // The per-step reader walks the three files with one node count.
  if (h[0].blocks() != h[1].blocks() || h[0].blocks() != h[2].blocks()) {
    free_line(listing, "ERROR: Inconsistent number of nodes from VANTOR prescribed % files");
    free_line(listing, "nodes= ", h[0].blocks(), " , ", h[1].blocks(), " or", h[2].blocks(), "  ???");
    stop_run();
  }
}

// The tower-end and mooring headers must agree on their time base.
void check_force_times(int listing, const VantorHeader& t, const VantorHeader& m) {
  struct Check {
    const char* message;
    const char* label;
    float a, b;
  };
  const Check checks[3] = {
      {"ERROR: Inconsistent starting time step from VANTOR prescribed % files", "tmin= ", t.tmin, m.tmin},
      {"ERROR: Inconsistent maximum time from VANTOR prescribed % file", "tmax= ", t.tmax, m.tmax},
      {"ERROR: Inconsistent time step from VANTOR prescribed % files", "tstep= ", t.tstep, m.tstep}};
  for (const Check& c : checks) {
    if (std::fabs(c.a - c.b) > kTimeTolerance) {
      free_line(listing, c.message);
      free_line(listing, c.label, c.a, " or", c.b, "  ???");
      stop_run();
    }
  }
  // With a vanishing step equal times do not imply equal record counts; the mooring records
  // fill the table rows that the tower-end records dimension.
  if (t.records() != m.records()) {
    free_line(listing, "ERROR: Inconsistent number of time records from VANTOR prescribed % files");
    free_line(listing, "records= ", t.records(), " or", m.records(), "  ???");
    stop_run();
  }
}

// Reads one line x y z; false when it cannot be read.
bool read_point(int unit, float& x, float& y, float& z) {
  fio::Reader r(unit, "*");
  r >> x >> y >> z;
  return r.finish() == 0;
}

bool skip_line(int unit) { return fio::Reader(unit, "*").finish() == 0; }

void close_unit(int unit) { (void)fio::CLOSE(unit); }

}  // namespace

void READ_VANTOR_HEADER(std::string_view stem, int unit, int listing, int group, float& tmin, float& tmax,
                        float& tstep) {
  if (group != 78 && group != 79 && group != 80) {
    free_line(listing, "ERROR: The file number from Vantor is not recognized.", group);
    stop_run();
  }
  const std::string name = group_name(stem, '%', group);
  if (open_text(unit, name) != 0) {
    free_line(listing, "ERROR: error found in opening file");
    free_line(listing, name);
    stop_run();
  }
  vantor.header = read_cards(unit, listing, name, Group::Motion);
  tmin = vantor.header.tmin;
  tmax = vantor.header.tmax;
  tstep = vantor.header.tstep;
}

void READ_VANTOR_MOTIONS(const KelvoInp& in, int listing, int (&data_units)[3]) {
  VantorModule& v = vantor;
  VantorHeader headers[3];
  for (int f = 0; f < 3; ++f) {
    const int group = 78 + f;
    v.header_units[f] = GET_FREE_UNIT();
    v.data_units[f] = GET_FREE_UNIT();
    float tmin = 0, tmax = 0, tstep = 0;
    READ_VANTOR_HEADER(in.FILEPMOT_VANTOR, v.header_units[f], listing, group, tmin, tmax, tstep);
    headers[f] = v.header;

    const std::string name = group_name(in.FILEPMOT_VANTOR, '$', group);
    if (open_binary(v.data_units[f], name) != 0) {
      free_line(listing, "ERROR: error found in opening file");
      free_line(listing, name);
      stop_run();
    }
    // Read the whole file once so that a short file stops the run now.
    const VantorHeader& h = headers[f];
    std::vector<float> block(static_cast<std::size_t>(h.values()));
    for (int rec = 1; rec <= h.records(); ++rec) {
      for (int b = 1; b <= h.blocks(); ++b) {
        if ((fio::UReader(v.data_units[f]) >> block).finish() != 0) {
          free_line(listing, "ERROR: Error reading data from Vantor prescribed mot file");
          free_line(listing, name);
          stop_run();
        }
      }
    }
  }
  check_motion_times(listing, headers);
  v.tmin = headers[0].tmin;
  v.tmax = headers[0].tmax;
  v.tstep = headers[0].tstep;
  for (int f = 0; f < 3; ++f) {
    (void)fio::REWIND(v.header_units[f]);
    (void)fio::REWIND(v.data_units[f]);
    data_units[f] = v.data_units[f];
  }
}

void READ_VANTOR_LOCATIONS(const KelvoInp& in, int listing, int unit, float alength) {
  VantorModule& v = vantor;
  v.r_v[0] = in.XMTN;
  v.r_v[1] = in.YMTN;
  v.r_v[2] = in.ZMTN;
  if (!given(in.FILE_VANTORLOCATIONS)) {
    free_line(listing, "WARNING: Vantor motion/force position file is not defined!");
    free_line(listing, "         Vantor motion/force needs to read a file containing the position.");
    free_line(listing, "         The motion reference point defined in Kelvo*_solve.inp");
    free_line(listing, "         will be used when this file is undefined.");
    return;
  }
  const std::string name = trimmed(in.FILE_VANTORLOCATIONS);
  if (!fio::INQUIRE_FILE(name).exists) {
    free_line(listing, "WARNING: Vantor motion/force positionfile can not be found!");
    free_line(listing, "         Vantor motion/forceneeds to read a file containing ");
    free_line(listing, "         the position. The motion reference point defined");
    free_line(listing, "         in Kelvo*_solve.inp will be used when this file is missing.");
    return;
  }
  OPEN_INPUT_FILES(listing, unit, name, "formatted");
  bool ok = skip_line(unit);
  for (int node = 1; ok && node <= v.header.blocks(); ++node) {
    float x = 0, y = 0, z = 0;
    ok = read_point(unit, x, y, z);
    if (ok && node == 1) {
      v.r_v[0] = x / alength;
      v.r_v[1] = y / alength;
      v.r_v[2] = z / alength;
    }
  }
  if (!ok) {
    free_line(listing, "ERROR: Error during reading motion location from Vantor Location file");
    stop_run();
  }
  close_unit(unit);
}

void READ_VANTOR_FORCES(const KelvoInp& in, int listing, int limit, int& count, int& records) {
  VantorModule& v = vantor;
  AuxForceTable& t = AUX_FORCE_TABLE;

  const std::string tower_header = group_name(in.FILE_FAUX_VANTOR, '%', 76);
  const int tu = GET_FREE_UNIT();
  if (open_text(tu, tower_header) != 0) {
    free_line(listing, "ERROR: error found in opening file for wind tower end results");
    free_line(listing, tower_header);
    stop_run();
  }
  const VantorHeader tower = read_cards(tu, listing, tower_header, Group::TowerEnd);
  close_unit(tu);

  const std::string mooring_header = group_name(in.FILE_FAUX_VANTOR, '%', 81);
  const int mu = GET_FREE_UNIT();
  bool with_mooring = false;
  VantorHeader mooring;
  if (open_text(mu, mooring_header) != 0) {
    free_line(listing, "WARNING: File containing mooring line forces does not exist.");
    free_line(listing, mooring_header);
  } else {
    mooring = read_cards(mu, listing, mooring_header, Group::Mooring);
    close_unit(mu);
    with_mooring = true;
  }
  if (with_mooring) check_force_times(listing, tower, mooring);

  v.nt = tower.blocks();
  v.nm = with_mooring ? mooring.blocks() : 0;
  v.force_tmin = tower.tmin;
  v.force_tstep = tower.tstep;
  const int total = v.nt + v.nm;
  if (total > limit) {
    free_line(listing, "ERROR: The maximum number of auxiliary force is ", limit);
    stop_run();
  }
  const int nrec = tower.records();
  try {
    t.faux_table.resize({1, 6}, {1, total}, {1, nrec});
    t.faux_times.resize({1, nrec});
  } catch (const std::bad_alloc&) {
    free_line(listing, "ERROR: Insufficient memory for allocation in faux");
    stop_run();
  }
  t.faux_table.fill(0.0f);

  // Tower end: Mx My Mz, -, Fx Fy Fz, - per node.
  {
    const std::string name = group_name(in.FILE_FAUX_VANTOR, '$', 76);
    const int du = GET_FREE_UNIT();
    if (open_binary(du, name) != 0) {
      free_line(listing, "ERROR: error found in opening file");
      free_line(listing, name);
      stop_run();
    }
    float b[8];
    for (int i = 1; i <= nrec; ++i) {
      t.faux_times(i) = tower.tmin + static_cast<float>(i - 1) * tower.tstep;
      for (int j = 1; j <= v.nt; ++j) {
        if ((fio::UReader(du) >> std::span<float>(b, 8)).finish() != 0) {
          free_line(listing, "ERROR: Error reading data from Vantor prescribed force file");
          free_line(listing, name);
          stop_run();
        }
        for (int k = 0; k < 3; ++k) {
          t.faux_table(1 + k, j, i) = b[4 + k];
          t.faux_table(4 + k, j, i) = b[k];
        }
      }
    }
    close_unit(du);
  }
  // Mooring lines: Fx Fy Fz Mx My Mz, - per line.
  if (v.nm != 0) {
    const std::string name = group_name(in.FILE_FAUX_VANTOR, '$', 81);
    const int du = GET_FREE_UNIT();
    if (open_binary(du, name) != 0) {
      free_line(listing, "ERROR: error found in opening file");
      free_line(listing, name);
      stop_run();
    }
    float b[7];
    for (int i = 1; i <= mooring.records(); ++i) {
      for (int j = 1; j <= v.nm; ++j) {
        if ((fio::UReader(du) >> std::span<float>(b, 7)).finish() != 0) {
          free_line(listing, "ERROR: Error reading data from Vantor prescribed force file");
          free_line(listing, name);
          stop_run();
        }
        for (int k = 0; k < 6; ++k) t.faux_table(1 + k, v.nt + j, i) = b[k];
      }
    }
    close_unit(du);
  }
  count = total;
  records = nrec;
}

void VANTOR_FORCE_LOCATIONS(const KelvoInp& in, int listing, int unit, float alength, int& count, int limit,
                            FArray<float, 2>& points) {
  const VantorModule& v = vantor;
  if (count > limit || count > points.extent(2)) {
    free_line(listing, "ERROR: The maximum number of auxiliary force is ", limit);
    stop_run();
  }
  const std::string name = trimmed(in.FILE_VANTORLOCATIONS);
  const bool named = given(in.FILE_VANTORLOCATIONS);
  if (named && fio::INQUIRE_FILE(name).exists) {
    if (in.NAUXI > 0) detail::locations_given_twice_warning(listing);
    const bool with_motions = given(in.FILEPMOT_VANTOR);
    int motion_nodes = 0;
    if (with_motions) {
      const int hu = GET_FREE_UNIT();
      float tmin = 0, tmax = 0, tstep = 0;
      READ_VANTOR_HEADER(in.FILEPMOT_VANTOR, hu, listing, 78, tmin, tmax, tstep);
      close_unit(hu);
      motion_nodes = vantor.header.blocks();
    }
    OPEN_INPUT_FILES(listing, unit, name, "formatted");
    float x = 0, y = 0, z = 0;
    if (with_motions) {
      bool ok = skip_line(unit);
      for (int j = 1; ok && j <= motion_nodes; ++j) ok = read_point(unit, x, y, z);
      if (!ok) {
        free_line(listing, "ERROR: Error during reading motion location from Vantor Location file");
        stop_run();
      }
    }
    struct Block {
      int first, n;
      const char* error;
    };
    const Block blocks[2] = {
        {1, v.nt, "ERROR: Error during reading tower end location from Vantor Location file"},
        {v.nt + 1, v.nm, "ERROR: Error during reading mooring line location from Vantor Location file"}};
    for (const Block& b : blocks) {
      if (b.n <= 0) continue;
      bool ok = skip_line(unit);
      for (int j = 0; ok && j < b.n; ++j) {
        ok = read_point(unit, x, y, z);
        if (ok) {
          points(1, b.first + j) = x / alength;
          points(2, b.first + j) = y / alength;
          points(3, b.first + j) = z / alength;
        }
      }
      if (!ok) {
        free_line(listing, b.error);
        stop_run();
      }
    }
    close_unit(unit);
    return;
  }
  if (named) {
    free_line(listing, "WARNING: Vantor prescribed auxiliary forces file is missing!");
    free_line(listing, "WARNING: Vantor prescribed auxiliary forces");
    free_line(listing, "         needs to read the locations of  ");
    free_line(listing, "         the forces/moments from a file. ");
    free_line(listing, "         If this file is missing, the ");
    free_line(listing, "         number of the locations can be");
    free_line(listing, "         read through the extra parameter");
    free_line(listing, "         of nauxi and xauxi/yauxi/zauxi.");
  }
  if (in.NAUXI == 0) detail::no_locations_error(listing);
  if (in.NAUXI != count) {
    free_line(listing, "ERROR: The number of input Vantor force locations");
    free_line(listing, "       is different from nauxi defined by the extra parameter ");
    stop_run();
  }
  for (int i = 1; i <= in.NAUXI; ++i) {
    points(1, i) = in.XAUXI(i);
    points(2, i) = in.YAUXI(i);
    points(3, i) = in.ZAUXI(i);
  }
}

void AUX_FORCE_SUMMARY(int listing, int count, int records) {
  const AuxForceTable& t = AUX_FORCE_TABLE;
  if (records < 1) return;  // nothing to summarise
  const float dt = vantor.force_tstep;
  for (int p = 1; p <= count; ++p) {
    std::vector<float> vmax(6), vmin(6), tmax(6), tmin(6), mean(6);
    for (int k = 1; k <= 6; ++k) {
      int imax = 1, imin = 1;
      double sum = 0;
      for (int r = 1; r <= records; ++r) {
        const float x = t.faux_table(k, p, r);
        if (x > t.faux_table(k, p, imax)) imax = r;
        if (x < t.faux_table(k, p, imin)) imin = r;
        sum += x;
      }
      vmax[k - 1] = t.faux_table(k, p, imax);
      vmin[k - 1] = t.faux_table(k, p, imin);
      tmax[k - 1] = static_cast<float>(imax - 1) * dt;
      tmin[k - 1] = static_cast<float>(imin - 1) * dt;
      mean[k - 1] = static_cast<float>(sum / records);
    }
    free_line(listing, "nfaux= ", p);
    free_line(listing, "maxtime=", tmax);
    free_line(listing, "maxforce= ", vmax);
    free_line(listing, "mintime=", tmin);
    free_line(listing, "minForce=", vmin);
    free_line(listing, "MEAN=", mean);
  }
}

}  // namespace kelvo::input
