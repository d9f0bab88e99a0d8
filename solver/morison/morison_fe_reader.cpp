// The reader of the slender-element finite-element model on the toolkit's geometry access: the
// toolkit started, the model files opened as a scratch model database, and the single
// superelement's nodes (global coordinates), elements and, for the two-node beams, their
// transformation and cross-section numbers with the unit vector of each transformation.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "database/dhs.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "interface_files/element_refs.hpp"
#include "interface_files/geometry_access.hpp"
#include "services/auxlib.hpp"
#include "solver/morison/morison_model.hpp"

namespace kelvo::solver {

namespace {

constexpr int kDatabaseFile = 1;

// The one value of a reference of the element read last (0 when it has none).
int element_reference(std::string_view option, int element) {
  int nval = 0, st = 0;
  std::array<int, 1> value{0};
  interface_files::KTFGF1(option, element, 1, nval, value, st);
  return nval >= 1 ? value[0] : 0;
}

// Words 3 to 5 of the GUNIVEC record of transformation `transno` (zeros when there is none).
std::array<float, 3> unit_vector(int transno) {
  std::array<float, 5> words{};
  const std::array<int, 1> ref{transno};
  int nw = 0, ierr = 0;
  database::GRES73("GUNIVEC", nw, ref, 1, words, 5, ierr);
  return {words[2], words[3], words[4]};
}

}  // namespace

int read_morison_fe_model(int lis, const std::string& path, int topsel, int unit, MorFeModel& fe) {
  int status = 0;
  services::MACHINE_ID(status);
  int nunits = 100;
  const int cd[2] = {7, 8};
  const int md[8] = {-12, -13, -14, -15, -16, -17, -18, -19};
  database::KTFTOL(lis, lis, nunits, cd, 8, md, status);
  interface_files::GEOKTN(path, topsel, kDatabaseFile, unit, status);
  if (status < 0) return status;
  interface_files::GEOSET(" ", kDatabaseFile, kDatabaseFile, status);
  interface_files::GEONUM(fe.superelements);
  if (fe.superelements != 1) return status;
  int number = 0, nelem = 0, nnode = 0, nload = 0;
  interface_files::GEOSEL(1, number, fe.occurrences, nelem, nnode, nload);
  if (fe.occurrences != 1) return status;
  interface_files::GEOCUR(1, 1);
  fe.nodes.resize(static_cast<std::size_t>(std::max(nnode, 0)));
  for (int i = 1; i <= nnode; ++i) {
    MorFeNode& n = fe.nodes[static_cast<std::size_t>(i - 1)];
    std::array<float, 3> xyz{};
    interface_files::GEONOD(i, n.id, xyz);
    n.x = xyz[0];
    n.y = xyz[1];
    n.z = xyz[2];
  }
  std::vector<int> list(interface_files::GELMNT1_WORDS, 0);
  fe.elements.resize(static_cast<std::size_t>(std::max(nelem, 0)));
  for (int e = 1; e <= nelem; ++e) {
    MorFeElement& el = fe.elements[static_cast<std::size_t>(e - 1)];
    int nn = 0;
    interface_files::GEOELE(e, el.id, el.type, nn, list);
    el.nodes.assign(list.begin(), list.begin() + std::clamp(nn, 0, static_cast<int>(list.size())));
    if (el.type != MOR_BEAM_TYPE) continue;
    el.transno = element_reference("TRANSNO", e);
    el.geono = element_reference("GEONO", e);
    if (!fe.unit_vectors.contains(el.transno)) fe.unit_vectors[el.transno] = unit_vector(el.transno);
  }
  return status;
}

MorFeReader morison_fe_reader(int lis) {
  return [lis](const std::string& path, int topsel, int unit, MorFeModel& fe) {
    return read_morison_fe_model(lis, path, topsel, unit, fe);
  };
}

}  // namespace kelvo::solver
