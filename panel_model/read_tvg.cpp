// Panel-model reader: the header in the current ("Version 2.0") or the older layout, the
// patches with their node records, and the optional tail of free-surface edge links, read
// into the spline-sheet grid. Lengths are divided by the reference length.
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "panel_model/detail.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"

namespace kelvo::panel_model {

namespace {

// Reads header, patches and optional edge-link tail in file order from one unit, storing nodes,
// panel corners and links in the grid. TvgFile holds references to the grid and the result; a
// reading step that fails sets the status there and returns false, and the public readers then
// return at once. Node and unknown offsets grow from patch to patch, and READ_TVG_PAIR carries
// them across its two files. The derived tables are built last, once the patches are in place, and
// write_tvg_report turns the outcome into listing lines.
constexpr float PI_DEG = rounded_pi::kPiLow;  // degrees to radians: angle * PI_DEG / 180
constexpr std::size_t TITLE_LEN = 200;

float radians(float deg) { return deg * PI_DEG / 180.0f; }

// Holds the header values apart from the grid, which takes them over only after the whole header
// has been read.
struct Header {
  std::string title;
  std::string mesh_code;
  int isym = 0;
  int npatch = 0;
  MeshTransform t;
};

// One reading pass over a file on an open unit.
class TvgFile {
 public:
  TvgFile(Grid& g, int unit, float alength, TvgResult& r) : g_(g), unit_(unit), alength_(alength), r_(r) {}

  // Steps 1-3 of the layout; false on a read error (status set).
  bool read_header(Header& h) {
    std::string head;
    {
      fio::Reader rd(unit_, "(A)");
      rd >> fio::chars(head, TITLE_LEN);
      if (!ok(rd.finish())) return false;
    }
    // The character between the word and the number is not compared, so both "Version 2.0" and
    // "Version-2.0" select the current layout. In the older layout this first line is already the
    // title.
    const bool current = head.compare(0, 7, "Version") == 0 && head.compare(8, 3, "2.0") == 0;
    if (current) {
      {
        fio::Reader rd(unit_, "(A)");
        rd >> fio::chars(h.title, TITLE_LEN);
        if (!ok(rd.finish())) return false;
      }
      if (!read_isym(h)) return false;
      {
        fio::Reader rd(unit_, "*");
        rd >> h.npatch;
        if (!ok(rd.finish())) return false;
      }
      float x0 = 0, y0 = 0, z0 = 0, ax = 0, ay = 0, az = 0;
      {
        fio::Reader rd(unit_, "*");
        rd >> x0 >> y0 >> z0 >> ax >> ay >> az;
        if (!ok(rd.finish())) return false;
      }
      if (!finite_fields("the placement", {{"x0", x0}, {"y0", y0}, {"z0", z0}, {"angle_x", ax}, {"angle_y", ay},
                                           {"angle_z", az}}))
        return false;
      bool rotate_first = false;
      {
        fio::Reader rd(unit_, "*");
        rd >> rotate_first;
        if (!ok(rd.finish())) return false;
      }
      // Only the shifts are lengths and are divided by the reference length; the angles are
      // converted from degrees.
      h.t = {x0 / alength_, y0 / alength_, z0 / alength_, radians(ax), radians(ay), radians(az), rotate_first};
    } else {
      h.title = head;
      if (!read_isym(h)) return false;
      float z0 = 0, ay = 0, x0 = 0;
      fio::Reader rd(unit_, "*");
      // The older layout puts the patch count and three placement values on one record, in the
      // order z0, angle, x0. The missing shift and angles become 0, and the shift comes before the
      // rotation.
      rd >> h.npatch >> z0 >> ay >> x0;
      if (!ok(rd.finish())) return false;
      if (!finite_fields("the placement", {{"z0", z0}, {"angle_y", ay}, {"x0", x0}})) return false;
      h.t = {x0 / alength_, 0.0f, z0 / alength_, 0.0f, radians(ay), 0.0f, false};
    }
    return true;
  }

  // Reads patches first..last (global patch numbers). strict: a patch that is not a
  // free-surface sheet with fewer than 5 elements in a direction ends the read with status 4;
  // otherwise every small patch only warns. waterline: take the waterline extent of the wet
  // hull sheets.
  bool read_patches(int first, int last, bool strict, bool waterline) {
    const float tau = 1e-5f * alength_;
    for (int p = first; p <= last; ++p) {
      int n1 = 0, n2 = 0, kp = 0, mp = 0;
      {
        fio::Reader rd(unit_, "*");
        rd >> n1 >> n2 >> kp >> mp;
        if (!ok(rd.finish())) return false;
      }
      // These are element counts for now; once the node records are read they are replaced by the
      // coefficient counts, 2 larger in each direction.
      g_.NP1(p) = n1;
      g_.NP2(p) = n2;
      g_.KP(p) = kp;
      g_.MP(p) = mp;
      if (n1 < 1 || n2 < 1 || kp < 1 || kp > 3) {
        fail(TVG_BAD_VALUE, "ERROR: Invalid patch header in the panel-model file" + where() + ": patch " +
                                std::to_string(p) + " has " + std::to_string(n1) + " x " + std::to_string(n2) +
                                " elements and type " + std::to_string(kp) +
                                "; expected at least 1 x 1 elements and type 1, 2 or 3.");
        return false;
      }
      // In a strict read a 4 x 12 hull patch ends the run, while a free-surface patch of that size
      // only sets the warning flag. No message is stored for the error, since write_tvg_report has
      // a fixed text for it.
      if (n1 < 5 || n2 < 5) {
        if (kp == kFreeSurfaceSheet || !strict) {
          r_.fs_small_patch = 1;
        } else {
          r_.tvg_status = TVG_TOO_FEW_ELEMENTS;
          return false;
        }
      }
      // widened before any addition: counts near the int limit must reach the size check
      const long nodes = (static_cast<long>(n1) + 1) * (static_cast<long>(n2) + 1);
      // A patch of 5 x 4 elements has 6 x 5 = 30 nodes but 7 x 6 = 42 unknowns, because the
      // coefficients form a ring around the panels.
      const long unknowns = (static_cast<long>(n1) + 2) * (static_cast<long>(n2) + 2);
      // Tested against the running totals before the first node is stored, so a patch that does
      // not fit writes nothing past the end of the arrays.
      if (node_off_ + nodes > g_.maxn || g_.ntot + unknowns > g_.ntot_max) {
        fail(TVG_TOO_LARGE, "ERROR: The panel model is larger than its arrays" + where() + ": patch " +
                                std::to_string(p) + " ends at node " + std::to_string(node_off_ + nodes) +
                                " and unknown " + std::to_string(g_.ntot + unknowns) + "; room for " +
                                std::to_string(g_.maxn) + " nodes and " + std::to_string(g_.ntot_max) +
                                " unknowns.");
        return false;
      }
      // n runs over the nodes of the whole model, whereas the error text subtracts the offset to
      // name the node within its patch.
      for (long n = node_off_ + 1; n <= node_off_ + nodes; ++n) {
        float x = 0, y = 0, z = 0;
        fio::Reader rd(unit_, "*");
        rd >> x >> y >> z;
        if (!ok(rd.finish())) return false;
        if (!finite_fields("node " + std::to_string(n - node_off_) + " of patch " + std::to_string(p),
                           {{"x", x}, {"y", y}, {"z", z}}))
          return false;
        g_.grid_nodes(1, n) = x / alength_;
        g_.grid_nodes(2, n) = y / alength_;
        g_.grid_nodes(3, n) = z / alength_;
      }
      const int N1 = n1 + 2, N2 = n2 + 2;
      g_.NP1(p) = N1;
      g_.NP2(p) = N2;
      g_.NP(p) = N1 * N2;
      const bool wet = waterline && kp == kHullSheet && mp == 1;
      int k = g_.ntot;
      // Nodes run with the first index fastest, n1 + 1 to a row: for n1 = 5 and offset 0, node(2,
      // 3) is 2 + 2 * 6 = 14.
      auto node = [&](int a, int b) { return node_off_ + a + static_cast<long>(b - 1) * (n1 + 1); };
      for (int j = 1; j <= N2; ++j) {
        for (int i = 1; i <= N1; ++i) {
          ++k;
          for (int c = 1; c <= 12; ++c) g_.panel_corners(c, k) = 0.0f;
          // Ring coefficients are skipped only after k has advanced and their corners have been
          // zeroed, so they keep an unknown number without having a panel.
          if (i < 2 || i > N1 - 1 || j < 2 || j > N2 - 1) continue;
          const int a = i - 1, b = j - 1;
          // The order fixes the edge codes used elsewhere. For n1 = 5, the first panel (i = j = 2)
          // takes nodes 8, 2, 1 and 7.
          const long corner[4] = {node(a + 1, b + 1), node(a + 1, b), node(a, b), node(a, b + 1)};
          for (int c = 0; c < 4; ++c) {
            // Places the x values in entries 1 to 4, y in 5 to 8 and z in 9 to 12.
            for (int d = 0; d < 3; ++d) g_.panel_corners(1 + c + 4 * d, k) = g_.grid_nodes(d + 1, corner[c]);
            if (wet) {
              const float x = g_.panel_corners(1 + c, k);
              if (std::fabs(g_.panel_corners(9 + c, k)) < tau) {
                // Two separate tests rather than an else, so that a single corner can set both
                // ends of the extent.
                if (x > g_.waterline_xmax) g_.waterline_xmax = x;
                if (x < g_.waterline_xmin) g_.waterline_xmin = x;
              }
            }
          }
        }
      }
      // The offsets move on only when the patch is complete; the next patch, even one from a
      // second file, continues from them.
      g_.ntot += N1 * N2;
      node_off_ += nodes;
    }
    return true;
  }

  // Optional tail: a count alone on its line, then records k, f1..f6. npatch: patches of the
  // whole model. What follows the last record read is checked by check_rest.
  bool read_tail(int npatch) {
    // A 0 in the first entry stands for no link, so the unknowns that get no record below must be
    // cleared here.
    for (int k = 1; k <= g_.ntot; ++k) g_.fs_edge_links(1, k) = 0;
    r_.tail_count = 0;
    std::string line;
    // next_text_line returns false both at the end of the file and on a read error; the status
    // tells a file without a tail from a failed read.
    if (!next_text_line(line)) return r_.tvg_status == TVG_OK;  // end of file: no tail
    int count = 0;
    if (!count_line(line, count))
      return check_rest(line, "node record",
                        "expected the edge-link count alone on its line, or the end of the file; the patch sizes "
                        "may not match the node records");
    // Without this test a negative count would pass through the loop below as if it were 0.
    if (count < 0) {
      fail(TVG_BAD_VALUE, "ERROR: Invalid count of edge-link records in the panel-model file" + where() + ": " +
                              std::to_string(count) + "; expected 0 or more.");
      return false;
    }
    for (int n = 1; n <= count; ++n) {
      int k = 0, f[6] = {0, 0, 0, 0, 0, 0};
      {
        fio::Reader rd(unit_, "*");
        rd >> k >> f[0] >> f[1] >> f[2] >> f[3] >> f[4] >> f[5];
        if (!ok(rd.finish())) return false;
      }
      const auto unknown_ok = [&](int u) { return u >= 1 && u <= g_.ntot; };
      const auto edge_ok = [](int e) { return e >= 1 && e <= 4; };
      std::string bad;
      if (!unknown_ok(k)) {
        bad = "unknown " + std::to_string(k) + ", expected 1 to " + std::to_string(g_.ntot);
      } else if (f[0] != 0) {
        if (f[0] < 1 || f[0] > npatch)
          bad = "patch " + std::to_string(f[0]) + ", expected 1 to " + std::to_string(npatch);
        else if (!edge_ok(f[1]) || !edge_ok(f[4]) || !edge_ok(f[5]))
          bad = "edge codes " + std::to_string(f[1]) + ", " + std::to_string(f[4]) + ", " +
                std::to_string(f[5]) + ", expected 1 to 4";
        else if (!unknown_ok(f[2]) || !unknown_ok(f[3]))
          bad = "linked unknowns " + std::to_string(f[2]) + ", " + std::to_string(f[3]) + ", expected 1 to " +
                std::to_string(g_.ntot);
      }
      if (!bad.empty()) {
        fail(TVG_BAD_VALUE, "ERROR: Invalid edge-link record " + std::to_string(n) + " in the panel-model file" +
                                where() + ": " + bad + ".");
        return false;
      }
      // k has passed its range check by now. A second record for the same unknown replaces the
      // first.
      for (int m = 0; m < 6; ++m) g_.fs_edge_links(m + 1, k) = f[m];
      // Updated record by record, so after a failure it tells how many were accepted.
      r_.tail_count = n;
    }
    if (!next_text_line(line)) return r_.tvg_status == TVG_OK;
    return check_rest(line, count > 0 ? "edge-link record" : "edge-link count",
                      "the edge-link count " + std::to_string(count) + " does not match the records");
  }

  // Sets the status and adds a line but does not end the read; the caller must return false
  // itself.
  void fail(int status, std::string line) {
    r_.tvg_status = status;
    r_.message.push_back(std::move(line));
  }

 private:
  // The next line that holds more than blanks; false at the end of the file (or after a read
  // error, with the status set).
  bool next_text_line(std::string& line) {
    for (;;) {
      const int ios = fio::read_line(unit_, line);
      // The end of the file is not an error here, so it is caught before ok() would report it as
      // one.
      if (ios == fio::IOSTAT_END) return false;
      if (!ok(ios)) return false;
      if (line.find_first_not_of(" \t\r") != std::string::npos) return true;
    }
  }

  // A line that begins like a number is data of the model; any other text is a remark.
  static bool is_data(const std::string& line) {
    // Only the first character after blanks and tabs decides: "-1.5" and ".5" are data, "end" is
    // text, and a remark that opens with a dash or digit counts as data.
    const auto b = line.find_first_not_of(" \t");
    return b != std::string::npos && std::string_view("0123456789+-.").find(line[b]) != std::string_view::npos;
  }

  // The count of the edge-link records: one integer alone on its line.
  static bool count_line(const std::string& line, int& count) {
    // Counts the pieces between blanks, tabs, commas and carriage returns: "12" has one, "12 0 0"
    // has three and is rejected. This keeps a surplus node record from being taken for a count.
    std::size_t tokens = 0;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '\r')) ++i;
      if (i == line.size()) break;
      ++tokens;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '\r') ++i;
    }
    if (tokens != 1 || !is_data(line)) return false;
    // Reads from the text already fetched, so the position of the unit does not change.
    fio::Reader rd(line, "*");
    rd >> count;
    return rd.finish() == 0;
  }

  // line: the first non-blank line after the last record read. Data there (a record too many,
  // which shifts every later one) means that a count of the file does not match its records:
  // an error. Text is a remark after the end of the model: a warning naming its line.
  bool check_rest(std::string line, const char* last, const std::string& why) {
    // Scans to the end of the file, since data after a remark is still an error. Only the first
    // remark is quoted, so a long text gives one warning.
    bool warned = false;
    do {
      if (is_data(line)) {
        fail(TVG_BAD_VALUE, "ERROR: Unexpected data after the last " + std::string(last) +
                                " in the panel-model file" + where() + ": '" + shown(line) + "'; " + why + ".");
        return false;
      }
      if (!warned) {
        r_.warnings.push_back("WARNING: Text after the end of the panel model is ignored" + where() + ":");
        r_.warnings.push_back("         '" + shown(line) + "'");
        warned = true;
      }
    } while (next_text_line(line));
    return r_.tvg_status == TVG_OK;
  }

  static std::string shown(const std::string& line) {
    // The line must hold something other than blanks, which next_text_line ensures; otherwise
    // there would be no valid start for substr.
    const auto b = line.find_first_not_of(" \t");
    std::string t = line.substr(b, line.find_last_not_of(" \t\r") + 1 - b);
    // A text of more than 60 characters is cut to 57 plus three dots, 60 in all.
    if (t.size() > 60) t = t.substr(0, 57) + "...";
    return t;
  }

  // Every value read must be a finite number: a NaN or an infinity in the model file would
  // only show later as a failed factorisation.
  bool finite_fields(const std::string& what, std::initializer_list<std::pair<const char*, float>> fields) {
    // Stops at the first value that is not finite, so one record gives at most one message.
    for (const auto& [name, v] : fields) {
      if (std::isfinite(v)) continue;
      fail(TVG_BAD_VALUE, "ERROR: Invalid value in the panel-model file" + where() + ": " + name + " of " + what +
                              " is " + (std::isnan(v) ? "NaN" : v > 0 ? "+Infinity" : "-Infinity") +
                              "; expected a finite number.");
      return false;
    }
    return true;
  }

  bool read_isym(Header& h) {
    h.mesh_code.clear();
    fio::Reader rd(unit_, "*");
    rd >> h.isym >> fio::chars(h.mesh_code, 1);
    if (!ok(rd.finish())) return false;
    if (h.isym != 0 && h.isym != 1) {
      fail(TVG_BAD_VALUE, "ERROR: Invalid symmetry flag in the panel-model file" + where() + ": isym = " +
                              std::to_string(h.isym) + "; expected 0 (full model) or 1 (half model).");
      return false;
    }
    return true;
  }

  // Turns an I/O status into a yes or no and records the failure. An end of file counts as an
  // error here, because the callers expect a record.
  bool ok(int ios) {
    if (ios == 0) return true;
    fail(TVG_IO_ERROR, "ERROR: Reading the panel-model file failed: " +
                           (ios == fio::IOSTAT_END ? std::string("end of file") : std::string("read error")) +
                           ", " + fio::last_iomsg());
    return false;
  }

  // Names the unit, the file if it has a name, and the current line, so that a message points to
  // the place in the model file.
  std::string where() const {
    const auto q = fio::INQUIRE_UNIT(unit_);
    std::string s = " (unit " + std::to_string(unit_);
    if (!q.name.empty()) s += ", file '" + q.name + "'";
    s += ", line " + std::to_string(fio::line_number(unit_)) + ")";
    return s;
  }

  Grid& g_;
  int unit_;
  float alength_;
  TvgResult& r_;
  // Nodes stored so far. It lives as long as the object, not the file, which lets a second file
  // append its nodes.
  long node_off_ = 0;
};

void take_header(Grid& g, const Header& h) {
  g.title = h.title;
  g.mesh_code = h.mesh_code;
  g.isym = h.isym;
  g.mesh_transform = h.t;
}

void start_model(Grid& g, TvgResult& r) {
  // Resets the status to 0 as well, which read_tail relies on when it compares the status with
  // TVG_OK.
  r = TvgResult{};
  g.ntot = 0;
  // The limits start reversed so that the first waterline corner replaces both; they remain like
  // this if no corner qualifies.
  g.waterline_xmax = -1e15f;
  g.waterline_xmin = 1e15f;
}

// Step 7: derived tables of the grid.
void build_derived(Grid& g, TvgResult& r) {
  BUILD_SPLINE_STENCILS(g.npatch, g.NP1, g.NP2, g.ntot, g.spline_stencil);
  BUILD_INDOM(g.npatch, g.NP1, g.NP2, g.indom);
  // Taken after both tables are rebuilt, so that anything derived from an earlier build can be
  // told apart.
  g.stencil_build = next_stencil_build();
  PanelFault fault;
  // The order counts: the area check and the tangent matrices use what PANEL_GEOMETRY has
  // computed, and the first failure skips the rest and leaves its own fault text.
  if (PANEL_GEOMETRY(g, fault) != 0 || check_hull_panel_areas(g, fault) != 0 || GRID_TANGENTS_INV(g, fault) != 0) {
    r.tvg_status = TVG_DEGENERATE;
    r.message.push_back(fault.message);
    return;
  }
  r.tvg_status = TVG_OK;
}

bool open_old(int unit, std::string_view file, TvgFile& f) {
  fio::OpenSpec opts;
  opts.file = std::string(file);
  opts.status = "OLD";
  opts.action = "READ";
  opts.form = "FORMATTED";
  if (const int ios = fio::OPEN(unit, opts); ios != 0) {
    f.fail(TVG_IO_ERROR, "ERROR: Cannot open the panel-model file '" + std::string(file) + "': " + fio::last_iomsg());
    return false;
  }
  return true;
}

}  // namespace

void READ_TVG(Grid& g, int unit, float alength, TvgResult& r) {
  start_model(g, r);
  TvgFile f(g, unit, alength, r);
  Header h;
  if (!f.read_header(h)) return;
  take_header(g, h);
  g.npatch = h.npatch;
  // Compared before patches are read, because the patch tables hold only maxsh entries. A negative
  // count can pass this test and has its own below.
  if (g.maxsh < g.npatch) {
    r.tvg_status = TVG_TOO_MANY_SHEETS;
    return;
  }
  if (g.npatch < 0) {
    f.fail(TVG_BAD_VALUE, "ERROR: Invalid patch count " + std::to_string(g.npatch) +
                              " in the panel-model file; expected 0 or more.");
    return;
  }
  // An early return from here or from the tail leaves the unit open.
  if (!f.read_patches(1, g.npatch, true, true)) return;
  if (!f.read_tail(g.npatch)) return;
  (void)fio::CLOSE(unit);
  build_derived(g, r);
}

void READ_TVG_PAIR(Grid& g, int unit, std::string_view hull_file, std::string_view fs_file, float alength,
                   TvgResult& r) {
  start_model(g, r);
  // One object serves both files, so the free-surface patches continue the node and unknown
  // numbering of the hull.
  TvgFile f(g, unit, alength, r);
  if (!open_old(unit, hull_file, f)) return;
  Header h;
  if (!f.read_header(h)) return;
  take_header(g, h);
  g.npatch = h.npatch;
  if (g.maxsh < g.npatch) {
    r.tvg_status = TVG_TOO_MANY_SHEETS;
    return;
  }
  if (g.npatch < 0) {
    f.fail(TVG_BAD_VALUE, "ERROR: Invalid patch count " + std::to_string(g.npatch) + " in the hull file '" +
                              std::string(hull_file) + "'; expected 0 or more.");
    return;
  }
  // No tail is read from the hull file; whatever follows its last patch is left unread.
  if (!f.read_patches(1, g.npatch, true, true)) return;
  (void)fio::CLOSE(unit);

  if (!open_old(unit, fs_file, f)) return;
  Header hf;
  if (!f.read_header(hf)) return;
  // The second header replaces the first: title, mesh code, symmetry flag and placement end up as
  // the free-surface file gives them.
  take_header(g, hf);
  const int nfs = hf.npatch;
  if (g.maxsh < g.npatch + nfs) {
    r.tvg_status = TVG_TOO_MANY_SHEETS;
    return;
  }
  if (nfs < 0) {
    f.fail(TVG_BAD_VALUE, "ERROR: Invalid patch count " + std::to_string(nfs) + " in the free-surface file '" +
                              std::string(fs_file) + "'; expected 0 or more.");
    return;
  }
  // Small patches of this file only warn, whatever their type, and the waterline extent stays that
  // of the hull file.
  if (!f.read_patches(g.npatch + 1, g.npatch + nfs, false, false)) return;
  // The tail is checked against the patches and unknowns of both files together, so its numbers
  // count from the first hull patch. g.npatch still holds the hull count here, hence the explicit
  // sum.
  if (!f.read_tail(g.npatch + nfs)) return;
  (void)fio::CLOSE(unit);
  g.npatch += nfs;
  build_derived(g, r);
}

int write_tvg_report(int unit, const TvgResult& r) {
  std::vector<std::string> lines;
  if (r.fs_small_patch == 1) {
    lines.emplace_back("WARNING: Too few elements on some free surface patches.");
    lines.emplace_back("         The recommended minimum element number is 5.");
    lines.emplace_back(39, ' ');
  }
  // Warnings go out before the error text and are also written when the read failed.
  lines.insert(lines.end(), r.warnings.begin(), r.warnings.end());
  switch (r.tvg_status) {
    case TVG_OK:
      break;
    case TVG_TOO_MANY_SHEETS:
      lines.emplace_back("ERROR: Too many spline sheets.");
      break;
    case TVG_TOO_FEW_ELEMENTS:
      lines.emplace_back("ERROR: Too few elements on some wet patches.");
      lines.emplace_back("       The minimum number of elements on each wet patch is 5.");
      break;
    // The remaining statuses carry details such as a patch or line number, so their text was
    // composed where the failure occurred.
    default:
      lines.insert(lines.end(), r.message.begin(), r.message.end());
      break;
  }
  (void)detail::write_text_lines(unit, lines);
  return r.tvg_status != TVG_OK ? 1 : 0;
}

}  // namespace kelvo::panel_model
