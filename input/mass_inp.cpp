/*
 * Reads the group MASS_INP into the caller's items and mass_module, turns the flat 6 by 6 lists
 * into matrices divided by the density, and builds a box for each load cut. The group is read
 * twice from the same file: the first pass supplies the counts and cut positions the boxes are
 * built from, the second lets box values given in the file replace the built ones. The checks
 * between the passes end the run. mass_module holds the last read only, so its matrices must be
 * used before the next call.
 */
#include "input/mass_inp.hpp"

#include "input/detail.hpp"

#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

using detail::trimmed;

MassModule mass_module;

namespace {
constexpr int kUnit = 10;
constexpr int kListing = 6;
constexpr float kBig = 1.0e30f;

void line(std::string_view text) { (void)(fio::Writer(kListing, "(A)") << text).finish(); }

fio::NmlVar array_var(const char* name, FArray<float, 2>& a) { return fio::nml_var(name, a); }

// The items of a are references, so a read through this group writes straight into the caller's
// storage. ILOUT is bound by a bare pointer with the bounds 1 to 9, which keeps the read out of
// later entries of a longer array.
fio::NmlGroup mass_group(MassInpArgs& a, MassModule& m) {
  fio::NmlGroup g;
  g.name = "MASS_INP";
  g.vars = {
      fio::nml_var("NLOAD1", a.NLOAD1),
      fio::nml_var("NLOAD2", a.NLOAD2),
      fio::nml_var("NLOAD3", a.NLOAD3),
      fio::NmlVar{"ILOUT", fio::Kind::Integer, a.ILOUT.data(), 0, {{1, 9}}},
      array_var("XLOAD1", a.XLOAD1),
      array_var("XLOAD2", a.XLOAD2),
      array_var("XLOAD3", a.XLOAD3),
      array_var("BOXLOAD1", a.BOXLOAD1),
      array_var("BOXLOAD2", a.BOXLOAD2),
      array_var("BOXLOAD3", a.BOXLOAD3),
      fio::nml_var("NFLEX", m.NFLEX),
      fio::nml_var("FILEFLEX", m.FILEFLEX, 80),
      fio::nml_var("MASS", a.MASS),
      fio::nml_var("XCG", a.XCG),
      fio::nml_var("YCG", a.YCG),
      fio::nml_var("ZCG", a.ZCG),
      fio::nml_var("RGYR_X", m.RGYR_X),
      fio::nml_var("RGYR_Y", m.RGYR_Y),
      fio::nml_var("RGYR_Z", m.RGYR_Z),
      fio::nml_var("MOM_XZ", m.MOM_XZ),
      fio::nml_var("MOM_YZ", m.MOM_YZ),
      fio::nml_var("MOM_XY", m.MOM_XY),
      fio::nml_var("MASSMAT", m.MASSMAT),
      fio::nml_var("SECMAT", m.SECMAT),
  };
  return g;
}
}  // namespace

void READ_MASS_INP(MassInpArgs a, float density, int& status, std::string_view file) {
  MassModule& m = mass_module;
  // Every read starts from a clean slate, so that a second mass file (one per dataset of the
  // Fourier program) inherits nothing of the first.
  m.NFLEX = 0;
  m.FILEFLEX.assign(80, ' ');
  m.FILEFLEX[0] = '0';
  m.RGYR_X = m.RGYR_Y = m.RGYR_Z = m.MOM_XZ = m.MOM_YZ = m.MOM_XY = 0.0f;
  m.MASSMAT.fill(0.0f);
  m.SECMAT.fill(0.0f);
  m.RIGID_MASS_MATRIX.fill(0.0f);
  m.CUT_MASS_MATRICES = {};

  const std::string name = trimmed(file);
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  if (fio::OPEN(kUnit, spec) != 0) {
    line("Not able to open mass file: " + name);
    STOP_PROGRAM(0);
  }
  const fio::NmlGroup group = mass_group(a, m);
  (void)fio::REWIND(kUnit);
  const int first = fio::read_namelist(kUnit, group);
  if (first != 0) line("Not able to read mass information.");
  // The counts are checked before the stop for a failed read, so a count out of range is reported
  // as well. The limit also fits SECMAT: 3 * 99 cuts of 36 values are its 10692 entries.
  if (a.NLOAD1 > 99 || a.NLOAD2 > 99 || a.NLOAD3 > 99 || a.NLOAD1 < 0 || a.NLOAD2 < 0 || a.NLOAD3 < 0) {
    line("Error: Maximum number of load cross sections");
    (void)(fio::Writer(kListing, "*") << "       at each direction is:" << 99).finish();
    STOP_PROGRAM(0);
  }
  if (first != 0) STOP_PROGRAM(0);
  if (m.NFLEX != 0) {
    // The file's matrices have the order 6 only; flexible modes come with the mode file.
    line("ERROR: Error detected in READ_MASS_INP");
    (void)(fio::Writer(kListing, "*") << "       NFLEX =" << m.NFLEX).finish();
    line("       the mass file gives rigid-body matrices only: NFLEX must be 0.");
    STOP_PROGRAM(0);
  }
  const int n = 6;
  // MASSMAT lists the matrix row by row: element (2,3) is entry (2 - 1) * 6 + 3 = 9.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m.RIGID_MASS_MATRIX(i, j) = m.MASSMAT((i - 1) * n + j) / density;
  const int k = a.NLOAD1 + a.NLOAD2 + a.NLOAD3;
  // Without cuts the array stays empty, as the reset above left it.
  if (k > 0) {
    m.CUT_MASS_MATRICES.resize({1, n}, {1, n}, {1, k});
    // The cuts follow each other in blocks of 36: element (1,1) of cut 2 is entry 37.
    for (int c = 1; c <= k; ++c)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
          m.CUT_MASS_MATRICES(i, j, c) = m.SECMAT((c - 1) * n * n + (i - 1) * n + j) / density;
  }
  // A box is three pairs of lower and upper bounds, one pair per axis, with kBig for an open side.
  // A cut at 50 in the first direction gives 50 to 1e30 there and leaves the other two axes open.
  for (int i = 1; i <= a.NLOAD1; ++i) {
    const float b[6] = {a.XLOAD1(1, i), kBig, -kBig, kBig, -kBig, kBig};
    for (int e = 1; e <= 6; ++e) a.BOXLOAD1(e, i) = b[e - 1];
  }
  for (int i = 1; i <= a.NLOAD2; ++i) {
    const float b[6] = {-kBig, kBig, a.XLOAD2(2, i), kBig, -kBig, kBig};
    for (int e = 1; e <= 6; ++e) a.BOXLOAD2(e, i) = b[e - 1];
  }
  for (int i = 1; i <= a.NLOAD3; ++i) {
    const float b[6] = {-kBig, kBig, -kBig, kBig, a.XLOAD3(3, i), kBig};
    for (int e = 1; e <= 6; ++e) a.BOXLOAD3(e, i) = b[e - 1];
  }
  (void)fio::REWIND(kUnit);
  status = fio::read_namelist(kUnit, group);
  // The caller's six values are cleared whatever the file holds; the RGYR and MOM items that were
  // read stay in mass_module.
  for (float& g : a.gyration) g = 0.0f;
  (void)fio::CLOSE(kUnit);
}

}  // namespace kelvo::input
