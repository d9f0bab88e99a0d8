/*
 * Integrates the hydrostatic restoring over the calm-water hull panels and sets the weight terms
 * from mass and centre of gravity. The grid adapter collects panel data, the caller completes the
 * input, and RESTOR sums the panels, applies symmetry, adds dry-part panels and finally checks
 * roll stability.
 */
#include "solver/forces/restor.hpp"

#include <array>
#include <cstddef>

#include "panel_model/modes.hpp"
#include "platform/fio.hpp"

namespace kelvo::solver {

namespace {

// The contribution of panel p: (mode vector K . n a) times the vertical mode displacement of H.
void add_panel(const RestorInput& in, int p, FArray<float, 2>& H) {
  const float a = (*in.area)(1, p);
  const float nA[3] = {a * (*in.nvec)(1, p), a * (*in.nvec)(2, p), a * (*in.nvec)(3, p)};
  const float pt[3] = {(*in.colloc)(1, p), (*in.colloc)(2, p), (*in.colloc)(3, p)};
  // Mode vectors are evaluated once per panel and reused for every pair of modes below.
  std::vector<std::array<float, 3>> v(static_cast<std::size_t>(in.nmot));
  for (int k = 1; k <= in.nmot; ++k) v[static_cast<std::size_t>(k - 1)] = panel_model::GET_MODE_VECTOR(k, pt);
  for (int h = 1; h <= in.nmot; ++h) {
    const float w = v[static_cast<std::size_t>(h - 1)][2];
    for (int k = 1; k <= in.nmot; ++k) {
      const auto& vk = v[static_cast<std::size_t>(k - 1)];
      H(k, h) += (vk[0] * nA[0] + vk[1] * nA[1] + vk[2] * nA[2]) * w;
    }
  }
}

void put_line(int unit, std::string_view text) {
  if (text.empty()) {
    (void)fio::write_line(unit, "");
    return;
  }
  fio::Writer w(unit, "*");
  w << text;
  (void)w.finish();
}

}  // namespace

// Mass, centre of gravity, ILIN, mode_is_sym, add_rest_44 and out_unit keep their defaults here.
// The caller must set them as needed; mode_is_sym is dereferenced when isym is 1.
RestorInput restor_input_from_grid(const panel_model::Grid& g, int nmot, int npan_dry) {
  RestorInput in;
  in.nmot = nmot;
  in.isym = g.isym;
  for (int s = 1; s <= g.npatch; ++s) {
    in.sheet_panels.push_back(g.NP(s));
    in.sheet_wet.push_back(g.MP(s));
    in.sheet_type.push_back(g.KP(s));
  }
  in.colloc_flag = &g.indom;
  in.colloc = &g.xct;
  in.area = &g.panel_moments;
  in.nvec = &g.nvec;
  in.dry_list = &g.body_point_index;
  in.dry_start = g.nbody;
  in.dry_count = npan_dry;
  return in;
}

void RESTOR(const RestorInput& in, FArray<float, 2>& W, FArray<float, 2>& H) {
  const int n = in.nmot;
  W.resize(n, n);
  H.resize(n, n);
  W.fill(0.0f);
  H.fill(0.0f);

  int p = 0;
  for (std::size_t s = 0; s < in.sheet_panels.size(); ++s) {
    const int count = in.sheet_panels[s];
    if (in.sheet_wet[s] == 0 || in.sheet_type[s] == 3) {
      // Skipped sheets still advance the running panel number: after a dry sheet of 10 panels the
      // next sheet starts at 11.
      p += count;
      continue;
    }
    for (int i = 0; i < count; ++i) {
      ++p;
      if ((*in.colloc_flag)(p) == 1) add_panel(in, p, H);
    }
  }

  // The mirrored half doubles pairs of equal symmetry and cancels mixed pairs. This precedes the
  // dry-part sum, whose panels are therefore not doubled.
  if (in.isym == 1) {
    for (int h = 1; h <= n; ++h)
      for (int k = 1; k <= n; ++k) H(k, h) = (*in.mode_is_sym)(k) == (*in.mode_is_sym)(h) ? 2.0f * H(k, h) : 0.0f;
  }

  if (in.ILIN > 0) {
    for (int i = in.dry_start + 1; i <= in.dry_start + in.dry_count; ++i) {
      const int q = (*in.dry_list)(i);
      if ((*in.colloc)(3, q) <= 0.0f) add_panel(in, q, H);
    }
  }

  // The fixed indices need nmot of at least 6.
  const float m = in.mass;
  W(2, 4) = m;
  W(4, 4) = -m * in.ZCG;
  W(6, 4) = m * in.XCG;
  W(1, 5) = -m;
  W(5, 5) = -m * in.ZCG;

  // add_rest_44 enters only this check, not the matrices. With H(4,4) = 0.05, m = 1, ZCG = 0.06
  // and no addition, s = -0.01 and the warning appears.
  const float s = in.add_rest_44 + H(4, 4) - m * in.ZCG;
  if (s <= 0.0f) {
    put_line(in.out_unit, "");
    put_line(in.out_unit, "WARNING: ship has no initial stability in roll");
    put_line(in.out_unit, "              C_44 < 0, check Zcg");
    put_line(in.out_unit, "");
  }
}

}  // namespace kelvo::solver
