// The slender-element loads in the force step of a pass.
#include "solver/driver/morison_hooks.hpp"

#include "solver/morison/morison_forces.hpp"
#include "solver/morison/morison_model.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver {

void bind_morison_force_step(ForceContext& c) {
  bind_morison_forces(morison_model, c);
  c.mor_forces = [&c](ForceModule&, int l) {
    MorForcesArgs a;
    a.t = c.t;
    a.l = l;
    a.speedx = c.items.SPEEDX;
    a.speedy = c.items.SPEEDY;
    a.sdis = &c.sdis;
    a.svel = &c.svel;
    a.sacc = &c.sacc;
    a.track_x = &c.x0tvg;
    a.track_y = &c.y0tvg;
    // positions follow the body's rotation unless ITRANSFORM is 0 (translation only); the
    // kinematics, the earth vertical and the forward-speed vector (along the earth axes) are
    // turned into the body frame by the transpose
    const bool rotate = c.items.ITRANSFORM != 0;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) {
        const auto k = static_cast<std::size_t>((i - 1) + 3 * (j - 1));
        a.r_be[k] = rotate ? c.EUL(i, j) : (i == j ? 1.0f : 0.0f);
        a.r_eb[k] = c.EULT(i, j);
        a.r_s[k] = c.EULT(i, j);
      }
    a.wave = &waves::iwave;
    a.ilin = c.items.ILIN;
    Mor_forces(morison_model, a);
    for (int i = 1; i <= 6; ++i) {
      c.mor_total_force(i) = morison_model.mor_total(i);
      for (int j = 1; j <= 6; ++j) c.mor_added_mass(i, j) = morison_model.mor_added_mass(i, j);
    }
  };
}

}  // namespace kelvo::solver
