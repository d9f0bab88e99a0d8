// Panel-model files (.tvg, Version 2.0 layout), the dry-part panel model and the geometry
// files (.geo) converted from them. Writer and reader of each layout share its formats here.
#include <algorithm>
#include <cmath>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "platform/fio.hpp"

namespace kelvo::mesh {

namespace {
// Moves panel models between three forms: the dry grid of the patches, the panel-model file and
// the numbered nodes and panels of the geometry file. write_tvg_dry builds a model from the grid
// and writes it; tvg2geo_mesh reads a model back, converts it with geo_from_tvg and writes the
// result. Every stage returns 0 on success and a status code otherwise, and a caller stops at the
// first failing stage. Files opened for writing are also listed in the shared mesh_data.written.
// Node arrays run along a row first, with (n1+1)(n2+1) nodes for n1 by n2 panels, and the writer,
// the reader and the conversion all rely on that order.
constexpr const char* NODE_FORMAT = "(1X,1P,3(E13.6,3X))";
constexpr const char* SYM_WET_FORMAT = "(I3,6A)";
constexpr const char* SYM_DRY_FORMAT = "(I3)";
// Seven integers in fixed columns, matching the seven-element records of transom_edges. The reader
// applies this same format, so a changed width alters both sides at once and makes existing files
// unreadable.
constexpr const char* TRANSOM_FORMAT = "(I8,2I3,2I8,2I3)";
constexpr const char* FS_PART_TEXT = "  3   0";
constexpr const char* HULL_PART_TEXT = "   2   1";
constexpr const char* GEO_HEADER_FORMAT = "(4I7)";
constexpr const char* GEO_NODE_FORMAT = "(6E13.5)";
constexpr const char* GEO_PANEL_FORMAT = "(10I7)";

// Strips trailing blanks only; leading ones stay, and an all-blank string becomes empty.
std::string trimmed(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// First error of a sequence of statements, with its message kept for the listing.
struct IoStatus {
  int ios = 0;
  void take(int s) {
    // Later failures do not replace the first one, so a caller may run a whole sequence of
    // statements and test ios once at the end.
    if (ios == 0 && s != 0) ios = s;
  }
};

int open_for_writing(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = trimmed(name);
  spec.status = "REPLACE";
  spec.action = "WRITE";
  spec.form = "FORMATTED";
  const int ios = fio::OPEN(unit, spec);
  // The name is recorded only after the open succeeds, but before any record is written, so a file
  // whose writing fails later is still in the list.
  if (ios == 0) mesh_data.written.push_back(spec.file);
  return ios;
}

int open_for_reading(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = trimmed(name);
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  return fio::OPEN(unit, spec);
}

void report_io(const char* what, const std::string& name) {
  err_line(std::string("ERROR: ") + what + " " + trimmed(name) + ": " + fio::last_iomsg());
}
}  // namespace

int write_tvg(int unit, const std::string& name, const TvgModel& m) {
  if (int s = open_for_writing(unit, name); s != 0) {
    report_io("Cannot open the panel-model file", name);
    return ST_WRITE;
  }
  IoStatus st;
  { fio::Writer w(unit, "(A)"); w << "Version 2.0"; st.take(w.finish()); }
  { fio::Writer w(unit, "(A)"); w << m.title; st.take(w.finish()); }
  if (m.wet) {
    fio::Writer w(unit, SYM_WET_FORMAT);
    // With isym = 1 this gives "  1   'o'". The quoted letter is what read_tvg_file searches for
    // to tell a wet model from a dry one, so the quotes must stay.
    w << m.isym << "   " << "'" << "o" << "'";
    st.take(w.finish());
  } else {
    fio::Writer w(unit, SYM_DRY_FORMAT);
    w << m.isym;
    st.take(w.finish());
  }
  { fio::Writer w(unit, "*"); w << static_cast<int>(m.parts.size()); st.take(w.finish()); }
  {
    const Placement& p = m.placement;
    fio::Writer w(unit, "*");
    // The three angles are multiplied by DEG here and divided by it in read_tvg_file; the two must
    // change together or a model would not survive a round trip.
    w << p.DX << p.DY << p.DZ << p.HEEL * DEG << p.TRIM * DEG << p.ROTZ * DEG;
    st.take(w.finish());
  }
  { fio::Writer w(unit, "*"); w << m.placement.ROTATE_FIRST; st.take(w.finish()); }
  for (const TvgPart& part : m.parts) {
    {
      fio::Writer w(unit, "*");
      w << part.n1 << part.n2;
      if (part.ktype == panel_model::kFreeSurfaceSheet && part.flag == 0) w << FS_PART_TEXT;
      else if (part.ktype == panel_model::kHullSheet && part.flag == 1) w << HULL_PART_TEXT;
      else w << fio::fstr("(I3,I4)", part.ktype, part.flag);
      st.take(w.finish());
    }
    // The number of node lines comes from the array, while the reader computes it from n1 and n2
    // in the part header. The arrays must therefore hold exactly (n1+1)(n2+1) nodes, or everything
    // after this part is read out of step.
    for (std::size_t k = 0; k < part.x.size(); ++k) {
      fio::Writer w(unit, NODE_FORMAT);
      w << part.x[k] << part.y[k] << part.z[k];
      st.take(w.finish());
    }
  }
  if (m.wet) {
    // A wet model without transom edges still gets a count line of zero; a dry model gets no count
    // line at all.
    if (m.transom_edges.empty()) {
      fio::Writer w(unit, "*");
      w << "   0";
      st.take(w.finish());
    } else {
      { fio::Writer w(unit, "*"); w << static_cast<int>(m.transom_edges.size()); st.take(w.finish()); }
      for (const auto& r : m.transom_edges) {
        fio::Writer w(unit, TRANSOM_FORMAT);
        for (int v : r) w << v;
        st.take(w.finish());
      }
    }
  }
  st.take(fio::CLOSE(unit));  // a full disk may show only when the last records are written
  if (st.ios != 0) report_io("Cannot write the panel-model file", name);
  return st.ios == 0 ? 0 : ST_WRITE;
}

int read_tvg_file(int unit, const std::string& name, TvgModel& m) {
  // Earlier contents are dropped before the file is opened. After a nonzero return the model may
  // be empty or partly filled and must not be used.
  m = TvgModel{};
  if (open_for_reading(unit, name) != 0) {
    report_io("Cannot open the panel-model file", name);
    return ST_READ;
  }
  IoStatus st;
  std::string version, code;
  { fio::Reader r(unit, "(A)"); r >> fio::chars(version, 80); st.take(r.finish()); }
  { fio::Reader r(unit, "(A)"); r >> fio::chars(m.title, 80); st.take(r.finish()); }
  m.title = trimmed(m.title);
  m.wet = false;
  {
    // the symmetry line: isym, and in the wet model the code 'o'
    std::string line;
    // The line is fetched as text because it is examined twice: once as a number for isym and once
    // for the quoted code.
    st.take(fio::read_line(unit, line));
    if (st.ios == 0) {
      fio::Reader r(line, "*");
      r >> m.isym;
      st.take(r.finish());
      m.wet = line.find("'o'") != std::string::npos;
    }
  }
  int nparts = 0;
  { fio::Reader r(unit, "*"); r >> nparts; st.take(r.finish()); }
  {
    Placement& p = m.placement;
    fio::Reader r(unit, "*");
    r >> p.DX >> p.DY >> p.DZ >> p.HEEL >> p.TRIM >> p.ROTZ;
    st.take(r.finish());
    p.HEEL /= DEG;
    p.TRIM /= DEG;
    p.ROTZ /= DEG;
  }
  { fio::Reader r(unit, "*"); r >> m.placement.ROTATE_FIRST; st.take(r.finish()); }
  for (int k = 0; k < nparts && st.ios == 0; ++k) {
    TvgPart part;
    { fio::Reader r(unit, "*"); r >> part.n1 >> part.n2 >> part.ktype >> part.flag; st.take(r.finish()); }
    // The counts of a header that failed to read must not reach the size calculation below.
    if (st.ios != 0) break;
    if (part.n1 < 0 || part.n2 < 0) {
      err_line("ERROR: Negative panel count in the part header at line " + std::to_string(fio::line_number(unit)) +
               " of the panel-model file " + trimmed(name));
      (void)fio::CLOSE(unit);
      return ST_READ;
    }
    // Widening before adding 1 keeps the largest int count from overflowing. A part of 4 by 2
    // panels has 5 * 3 = 15 nodes.
    const long long nn = (static_cast<long long>(part.n1) + 1) * (static_cast<long long>(part.n2) + 1);
    // The byte count is formed in double, since huge header counts could exceed even a 64-bit
    // integer once multiplied. Testing it before allocating lets a damaged header be reported with
    // its line number.
    if (3.0 * static_cast<double>(nn) * sizeof(float) > detail::storage_limit()) {
      err_line("ERROR: The part header at line " + std::to_string(fio::line_number(unit)) +
               " of the panel-model file " + trimmed(name) + " gives " + std::to_string(part.n1) + " by " +
               std::to_string(part.n2) + " panels, more than the storage the run may use (" +
               detail::size_text(detail::storage_limit()) + ")");
      (void)fio::CLOSE(unit);
      return ST_NO_MEMORY_FILE;
    }
    if (!detail::try_alloc("the nodes of a part of " + trimmed(name), part.x, nn) ||
        !detail::try_alloc("the nodes of a part of " + trimmed(name), part.y, nn) ||
        !detail::try_alloc("the nodes of a part of " + trimmed(name), part.z, nn)) {
      (void)fio::CLOSE(unit);
      return ST_NO_MEMORY_FILE;
    }
    for (long long i = 0; i < nn && st.ios == 0; ++i) {
      fio::Reader r(unit, "*");
      r >> part.x[i] >> part.y[i] >> part.z[i];
      st.take(r.finish());
    }
    m.parts.push_back(std::move(part));
  }
  if (st.ios == 0 && m.wet) {
    // the transom-edge list: a file that ends after its last part has none; a count line that
    // is there must be a count, followed by that many records
    int count = 0;
    fio::Reader r(unit, "*");
    r >> count;
    const int cs = r.finish();
    // Only end of file at the count line means "no list". Any other error is taken as a failure,
    // and so is an end of file inside the records that follow.
    if (cs != fio::IOSTAT_END) {
      st.take(cs);
      if (st.ios == 0 && count < 0) {
        err_line("ERROR: Negative count of transom-edge records, " + std::to_string(count) + ", at line " +
                 std::to_string(fio::line_number(unit)) + " of the panel-model file " + trimmed(name));
        (void)fio::CLOSE(unit);
        return ST_READ;
      }
      for (int k = 0; k < count && st.ios == 0; ++k) {
        std::array<int, 7> rec{};
        fio::Reader rr(unit, TRANSOM_FORMAT);
        for (int& v : rec) rr >> v;
        st.take(rr.finish());
        m.transom_edges.push_back(rec);
      }
    }
  }
  if (st.ios != 0) report_io("Cannot read the panel-model file", name);
  (void)fio::CLOSE(unit);
  return st.ios == 0 ? 0 : ST_READ;
}

int build_tvg_dry(PlnPatches& pln, const DefaultValues& d, const Placement& pl, PatchGrid& dry,
                  std::vector<int>& deleted_parts, const std::string& name, TvgModel& model) {
  model = TvgModel{};
  model.wet = false;
  model.isym = pln.isym;
  model.placement = pl;
  model.title = trimmed(name);
  for (int p = 1; p <= pln.npatch; ++p) {
    // This is a reference into the patch table, so the change from 4 to 2 further down outlasts
    // the call.
    int& code = pln.ptype(p);
    if (code == 0 || code == -2) continue;  // wholly wet: no dry part
    if (!dry.allocated() || !dry.meshed[p]) continue;
    const int nx = d.NBX(p) + 1, nz = d.NBZ(p) + 1;
    const long long nn = static_cast<long long>(nx) * nz;
    TvgPart part;
    part.n1 = nx - 1;
    part.n2 = nz - 1;
    std::vector<float> x, y, z;
    const char* what = "the dry part of a patch";
    if (!detail::step_may_allocate("dry model", what) || !detail::try_alloc(what, x, nn) ||
        !detail::try_alloc(what, y, nn) || !detail::try_alloc(what, z, nn) || !detail::try_alloc(what, part.x, nn) ||
        !detail::try_alloc(what, part.y, nn) || !detail::try_alloc(what, part.z, nn)) {
      dry.release();
      model = TvgModel{};
      return ST_NO_MEMORY_FILE;
    }
    for (int j = 1; j <= nz; ++j)
      for (int i = 1; i <= nx; ++i) {
        // Turns the 1-based grid indices into a 0-based offset with i running fastest: for nx = 5,
        // point (2, 3) goes to 1 + 2 * 5 = 11.
        const int k = (i - 1) + (j - 1) * nx;
        x[k] = dry.X(i, j, p);
        y[k] = dry.Y(i, j, p);
        z[k] = dry.Z(i, j, p);
      }
    const float r = grid_aspect_ratio(x.data(), y.data(), z.data(), nx - 1, nz - 1);
    if (d.MIN_ASPECT > r) {
      deleted_parts[p - 1] = deleted_parts[p - 1] == 1 ? 2 : -1;  // the wet part's mark is kept
      continue;
    }
    float s_first = 0.0f, s_last = 0.0f;
    // Both rows have nx points, so comparing the sums of z compares their mean heights without
    // dividing. Equal sums count as the last row being on top.
    for (int i = 0; i < nx; ++i) {
      s_first += z[i];
      s_last += z[i + (nz - 1) * nx];
    }
    const bool top_first = s_first > s_last;
    const int row0 = top_first ? 0 : (nz - 1) * nx;
    const float dx = x[row0 + nx - 1] - x[row0];
    bool keep = true;
    // Decides whether the points along each row keep their order, from the direction of x along
    // the top row. For code 1 with the top row first and x going from 0 to 5, dx = 5 and the order
    // is reversed; code -1 would keep it. Codes not named here keep their order.
    if (code == 1 || code == 10) keep = top_first ? dx <= 0.0f : dx >= 0.0f;
    else if (code == -1 || code == -10) keep = top_first ? dx >= 0.0f : dx <= 0.0f;
    else if (code == 4) {
      keep = false;
      code = 2;
    }
    for (int j = 0; j < nz; ++j)
      for (int i = 0; i < nx; ++i) {
        // Reversal swaps points within a row and leaves the rows in place, which turns the panels
        // to face the other way. With nx = 5, point 0 goes to 4 and point 1 to 3.
        const int from = i + j * nx, to = (keep ? i : nx - 1 - i) + j * nx;
        part.x[to] = x[from];
        part.y[to] = y[from];
        part.z[to] = z[from];
      }
    model.parts.push_back(std::move(part));
  }
  // The dry grid is released on success as well as on failed allocation, so a caller cannot use it
  // after this call.
  dry.release();
  return 0;
}

int write_tvg_dry(int unit, const std::string& name, PlnPatches& pln, const DefaultValues& d, const Placement& pl,
                  PatchGrid& dry, std::vector<int>& deleted_parts) {
  TvgModel model;
  if (int st = build_tvg_dry(pln, d, pl, dry, deleted_parts, name, model); st < 0) return st;
  return write_tvg(unit, name, model);
}

// Sheets: every part, then with isym = 1 its mirror in y = 0 (mirror sheets after all others).
// Node N(i, j) = b + (j-1)(n1+1) + i; panel (i, j) lists N(i+1,j), N(i,j), N(i,j+1), -N(i+1,j+1),
// and a mirror panel N(i+1,j+1), N(i,j+1), N(i,j), -N(i+1,j), which keeps it outward.
int geo_from_tvg(const TvgModel& m, GeoModel& g) {
  g = GeoModel{};
  const int np = static_cast<int>(m.parts.size());
  const int copies = m.isym == 1 ? 2 : 1;
  long long nn = 0, npan = 0;
  for (const TvgPart& p : m.parts) {
    if (p.n1 < 0 || p.n2 < 0) return ST_READ;
    nn += static_cast<long long>(p.n1 + 1) * (p.n2 + 1);
    npan += static_cast<long long>(p.n1) * p.n2;
  }
  nn *= copies;
  npan *= copies;
  if (!detail::try_alloc("the nodes of the geometry file", g.xyz, 3 * nn) ||
      !detail::try_alloc("the panels of the geometry file", g.panel_nodes, 4 * npan) ||
      !detail::try_alloc("the sheets of the geometry file", g.sheet_first, static_cast<long long>(np) * copies) ||
      !detail::try_alloc("the sheets of the geometry file", g.sheet_last, static_cast<long long>(np) * copies)) {
    g = GeoModel{};
    return ST_NO_MEMORY_FILE;
  }
  // These run on through all parts and both copies: b counts the nodes already placed, panel the
  // panels, and q the entries of panel_nodes.
  long long b = 0, panel = 0, q = 0;
  std::size_t sheet = 0;
  for (int c = 0; c < copies; ++c) {
    const bool mirror = c == 1;
    for (const TvgPart& p : m.parts) {
      const int w = p.n1 + 1;
      const long long nodes = static_cast<long long>(w) * (p.n2 + 1);
      for (long long k = 0; k < nodes; ++k) {
        g.xyz[3 * (b + k)] = p.x[k];
        g.xyz[3 * (b + k) + 1] = mirror ? -p.y[k] : p.y[k];
        g.xyz[3 * (b + k) + 2] = p.z[k];
      }
      // Captures b by reference, so b may advance only after the part's panels are listed. With n1
      // = 4 and b = 0, panel (1, 1) lists 2, 1, 6, -7; its mirror with b = 15 lists 22, 21, 16,
      // -17.
      auto N = [&](int i, int j) { return static_cast<int>(b + static_cast<long long>(j - 1) * w + i); };
      // Sheet ranges are 1-based and inclusive. A part of 4 by 2 panels gives 1 to 8 and its
      // mirror 9 to 16; a part without panels gets a last number one below its first.
      g.sheet_first[sheet] = static_cast<int>(panel + 1);
      for (int j = 1; j <= p.n2; ++j)
        for (int i = 1; i <= p.n1; ++i) {
          const std::array<int, 4> v = mirror ? std::array<int, 4>{N(i + 1, j + 1), N(i, j + 1), N(i, j), -N(i + 1, j)}
                                              : std::array<int, 4>{N(i + 1, j), N(i, j), N(i, j + 1), -N(i + 1, j + 1)};
          for (int t = 0; t < 4; ++t) g.panel_nodes[q++] = v[t];
          ++panel;
        }
      g.sheet_last[sheet] = static_cast<int>(panel);
      ++sheet;
      b += nodes;
    }
  }
  return 0;
}

int write_geo(int unit, const std::string& name, const GeoModel& g) {
  if (open_for_writing(unit, name) != 0) {
    report_io("Cannot open the geometry file", name);
    return ST_WRITE;
  }
  IoStatus st;
  const int ns = static_cast<int>(g.sheet_first.size());
  const int nn = static_cast<int>(g.xyz.size() / 3), nl = static_cast<int>(g.panel_nodes.size());
  {
    fio::Writer w(unit, GEO_HEADER_FORMAT);
    // Sheets, nodes, panels and panel entries, four per panel: the mirrored 4 by 2 part gives 2,
    // 30, 16 and 64.
    w << ns << nn << nl / 4 << nl;
    st.take(w.finish());
  }
  {
    std::vector<int> ranges;
    for (int s = 0; s < ns; ++s) {
      ranges.push_back(g.sheet_first[s]);
      ranges.push_back(g.sheet_last[s]);
    }
    fio::Writer w(unit, "*");
    w << ranges;
    st.take(w.finish());
  }
  {
    fio::Writer w(unit, GEO_NODE_FORMAT);
    w << g.xyz;
    st.take(w.finish());
  }
  {
    fio::Writer w(unit, GEO_PANEL_FORMAT);
    // The list is written as one stream of ten per line, so a panel can straddle lines: the third
    // one has two entries on the first line and two on the next.
    w << g.panel_nodes;
    st.take(w.finish());
  }
  st.take(fio::CLOSE(unit));
  if (st.ios != 0) report_io("Cannot write the geometry file", name);
  return st.ios == 0 ? 0 : ST_WRITE;
}

int tvg2geo_mesh(int tvg_unit, const std::string& tvg_name, int geo_unit, const std::string& geo_name) {
  TvgModel m;
  if (int s = read_tvg_file(tvg_unit, tvg_name, m); s != 0) return s;
  GeoModel g;
  // The geometry file is opened only after reading and conversion succeed, so bad input leaves an
  // existing one untouched.
  if (int s = geo_from_tvg(m, g); s != 0) return s;
  return write_geo(geo_unit, geo_name, g);
}

OutputNames output_names(const std::string& FILPRE) {
  const auto e = FILPRE.find_last_not_of(' ');
  const std::size_t len = e == std::string::npos ? 0 : e + 1;
  // Limits the base name to 196 characters before the suffixes are added. A prefix "abc" padded
  // with blanks gives n = 4 and base "abc"; a blank prefix leaves just the suffixes.
  const std::size_t n = std::min<std::size_t>(len + 1, 197);
  const std::string base = FILPRE.substr(0, n - 1);
  return {base + ".tvg", base + ".geo", base + "_dry.tvg", base + "_dry.geo"};
}

}  // namespace kelvo::mesh
