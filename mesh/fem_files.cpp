// Finite-element interface files of the mesh: one file of nodes, four-node elements and their
// surface loads per kind of part (dry hull, wet hull, free surface), and the two assembly files
// that put the part files together as superelements.
#include <algorithm>
#include <array>
#include <string>

#include "mesh/mesh.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"

namespace kelvo::mesh {

namespace {
constexpr const char* FIRST_LINE = "(A8,1P,4E16.8)";
constexpr const char* NEXT_LINE = "(8X,1P,4E16.8)";

// One record: the name and its first four values on one line, four values a continuation line.
struct FemWriter {
  int unit;
  int ios = 0;
  void record(const char* name, const std::vector<float>& v) {
    std::size_t k = 0;
    {
      std::string padded(name);
      padded.resize(8, ' ');  // left-aligned in its 8 columns
      fio::Writer w(unit, FIRST_LINE);
      w << padded;
      for (; k < v.size() && k < 4; ++k) w << v[k];
      take(w.finish());
    }
    while (k < v.size()) {
      fio::Writer w(unit, NEXT_LINE);
      for (std::size_t e = std::min(v.size(), k + 4); k < e; ++k) w << v[k];
      take(w.finish());
    }
  }
  void take(int s) {
    if (ios == 0 && s != 0) ios = s;
  }
};

float f(int v) { return static_cast<float>(v); }

int open_fem(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "REPLACE";
  spec.action = "WRITE";
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) {
    err_line("ERROR: Cannot open the interface file " + name + ": " + fio::last_iomsg());
    return ST_WRITE;
  }
  mesh_data.written.push_back(name);
  return 0;
}

// Closes the file; a failed write, or a close that cannot write the last buffered records
// (a full disk), is reported with the system's reason.
int close_fem(FemWriter& w, const std::string& name) {
  w.take(fio::CLOSE(w.unit));
  if (w.ios != 0) err_line("ERROR: Cannot write the interface file " + name + ": " + fio::last_iomsg());
  return w.ios == 0 ? 0 : ST_WRITE;
}

// HSUPSTAT of a part file t.
void part_status(FemWriter& w, int t) { w.record("HSUPSTAT", {9, f(t), 1, 6, 1, 2, 0, 1, -1, 0, 0, 0}); }
// HSUPTRAN k: the identity, or with y negated for a mirror image.
void transformation(FemWriter& w, int k, bool mirror) {
  std::vector<float> v = {18, f(k)};
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 4; ++r) v.push_back(r == c ? (r == 2 && mirror ? -1.0f : 1.0f) : 0.0f);
  v.push_back(0);
  v.push_back(0);
  w.record("HSUPTRAN", v);
}
void part_entry(FemWriter& w, int e, int t, int occurrence) {
  w.record("HIERARCH", {8, f(e), f(t), f(occurrence), 1, f(e), 1, 0});
}
}  // namespace

std::string fem_file_name(const std::string& tvg_name, int file_number) {
  const auto cut = tvg_name.find_last_of("/\\");
  const std::string dir = cut == std::string::npos ? std::string() : tvg_name.substr(0, cut + 1);
  return dir + "T" + fio::fstr("(I4.4)", file_number) + ".FEM";
}

int write_fem(int tvg_unit, const std::string& tvg_name, int fem_unit, int part_type, int file_number,
              const Placement& pl) {
  TvgModel m;
  if (int st = read_tvg_file(tvg_unit, tvg_name, m); st != 0) return st;
  const std::string name = fem_file_name(tvg_name, file_number);
  if (int st = open_fem(fem_unit, name); st != 0) return st;
  FemWriter w{fem_unit};
  w.record("IDENT", {1, f(file_number), 0, 0});
  int node = 0;
  for (const TvgPart& p : m.parts) {
    if (p.ktype != part_type) continue;
    for (std::size_t k = 0; k < p.x.size(); ++k) {
      ++node;
      float x = p.x[k], y = p.y[k], z = p.z[k];
      panel_model::TRANSFORM_POINT_INV(x, y, z, pl.DX, pl.DY, pl.DZ, pl.HEEL, pl.TRIM, pl.ROTZ, pl.ROTATE_FIRST);
      w.record("GNODE", {f(node), f(node), 6, 123456});
      w.record("GCOORD", {f(node), x, y, z});
    }
  }
  int element = 0, b = 0;
  for (const TvgPart& p : m.parts) {
    if (p.ktype != part_type) continue;
    auto N = [&](int i, int j) { return f(b + (j - 1) * (p.n1 + 1) + i); };
    for (int j = 1; j <= p.n2; ++j)
      for (int i = 1; i <= p.n1; ++i) {
        ++element;
        const float e = f(element);
        w.record("GELMNT1", {e, e, 24, 0, N(i + 1, j), N(i, j), N(i, j + 1), N(i + 1, j + 1)});
        w.record("BEUSLO", {1, 3, 0, 0, e, 1, 0, 1, -1, 0, 0, 0});
        w.record("GELREF1", {e, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      }
    b += (p.n1 + 1) * (p.n2 + 1);
  }
  w.record("BNBCD", {1, 6, 4, 4, 4, 4, 4, 4});
  w.record("IEND", {0, 0, 0, 0});
  return close_fem(w, name);
}

int write_fem_hier(const std::string& tvg_name, int fem_unit, int file_number, int isym) {
  const std::string name = fem_file_name(tvg_name, file_number);
  if (int st = open_fem(fem_unit, name); st != 0) return st;
  const bool mirror = isym > 0;
  FemWriter w{fem_unit};
  w.record("IDENT", {2, f(file_number), 0, 0});
  w.record("HSUPSTAT", {9, f(file_number), 12, 0, 5, 0, 0, 0, -1, 0, 0, 0});
  for (int t : {7301, 7302, 7303}) part_status(w, t);
  // entries 2, 3, 4 are the parts, 5, 6, 7 their mirror images
  for (int k : {2, 3, 4}) {
    transformation(w, k, false);
    if (mirror) transformation(w, k + 3, true);
  }
  if (mirror) w.record("HIERARCH", {14, 1, f(file_number), 1, 2, 0, 0, 6, 2, 3, 4, 5, 6, 7});
  else w.record("HIERARCH", {11, 1, f(file_number), 1, 2, 0, 0, 3, 2, 3, 4, 0});
  for (int k : {2, 3, 4}) {
    const int t = 7299 + k;
    part_entry(w, k, t, 1);
    if (mirror) part_entry(w, k + 3, t, 2);
  }
  w.record("IEND", {0, 0, 0, 0});
  return close_fem(w, name);
}

int write_fem_hier2(const std::string& tvg_name, int fem_unit, int file_number) {
  const std::string name = fem_file_name(tvg_name, file_number);
  if (int st = open_fem(fem_unit, name); st != 0) return st;
  FemWriter w{fem_unit};
  w.record("IDENT", {2, f(file_number), 0, 0});
  w.record("HSUPSTAT", {9, f(file_number), 12, 0, 5, 0, 0, 0, -1, 0, 0, 0});
  for (int t : {7301, 7302}) part_status(w, t);
  transformation(w, 2, false);
  transformation(w, 3, false);
  w.record("HIERARCH", {10, 1, f(file_number), 1, 2, 0, 0, 2, 2, 3});
  part_entry(w, 2, 7301, 1);
  part_entry(w, 3, 7302, 1);
  w.record("IEND", {0, 0, 0, 0});
  return close_fem(w, name);
}

}  // namespace kelvo::mesh
