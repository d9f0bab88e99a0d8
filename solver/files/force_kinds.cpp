/*
 * Keeps the fixed names, titles and tags of the force kinds in one table and answers questions
 * about them by kind number, counted from 1. The suffix block is derived from the same table, so
 * its order follows the rows. The two flag tests do not read the table but rely on the same
 * numbering.
 */
#include "solver/files/force_kinds.hpp"

#include <array>
#include <stdexcept>

namespace kelvo::solver {

namespace {

// The position of a row is its kind number, so a row must not be moved or inserted: the slam rows
// must stay at 24 to 26 and the geopress rows at 27 to 29 for the flag rules below. A missing row
// would still compile and leave an empty entry at the end. The two suffixes of a kind can differ
// in more than the extension, as in the last row, so one cannot be derived from the other.
const std::array<ForceKind, kForceKinds> kKinds = {{
    {"_inertia.frc", "_inertia.ld", "Inertia forces", ""},
    {"_gravity.frc", "_gravity.ld", "Gravity forces", "FG      "},
    {"_ftowing.frc", "_ftowing.ld", "towing forces", ""},
    {"_rudder.frc", "_rudder.ld", "Rudder forces", "Frud    "},
    {"_viscous.frc", "_viscous.ld", "Viscous forces", "FV      "},
    {"_phit.frc", "_phit.ld", "Local flow stiffness forces ", ""},
    {"_regsys.frc", "_regsys.ld", "Regulation system forces", "Fregs   "},
    {"_fpress.frc", "_fpress.ld", "Total pressure forces", ""},
    {"_mooring.frc", "_mooring.ld", "Mooring forces", "FMOORING"},
    {"_prop.frc", "_prop.ld", "Propulsion forces ", "FPROP   "},
    {"_flex.frc", "_flex.ld", "Internal damping and restoring forces", ""},
    {"_faux.frc", "_faux.ld", "Auxilary forces ", "FAUXTOT "},
    {"_local_flow_added_mass.frc", "_local_flow_added_mass.ld", "Added mass forces ", ""},
    {"_froudek.frc", "_froudek.ld", "froude-krylov forces on panel model", ""},
    {"_greenwater.frc", "_greenwater.ld", "Green-water forces", ""},
    {"_pvel.frc", "_pvel.ld", "linear restoring forces", ""},
    {"_hstat.frc", "_hstat.ld", "hydrostatic forces on panel model", ""},
    {"_local_flow_damping.frc", "_local_flow_damping.ld", "Local flow damping forces ", ""},
    {"_local_flow_stiffness.frc", "_local_flow_stiffness.ld", "Local flow stiffness forces ", ""},
    {"_memory_flow.frc", "_memory_flow.ld", "Memory flow forces", ""},
    {"_memory_flow_sym.frc", "_memory_flow_sym.ld", "Symmetric memory flow forces ", ""},
    {"_memory_flow_asym.frc", "_memory_flow_asym.ld", "Anti-symmetric memory flow forces ", ""},
    {"_radscat.frc", "_radscat.ld", "wave memory forces", ""},
    {"_slam.frc", "_slam.ld", "Slamming forces ", ""},
    {"_pla_slam.frc", "_pla_slam.ld", "Slamming added mass forces ", ""},
    {"_totslam.frc", "_totslam.ld", "Total slamming forces ", ""},
    {"_geoprs.frc", "_geoprs.ld", "Geopress forces ", ""},
    {"_geoadms.frc", "_geoadms.ld", "Geopress added mass forces ", ""},
    {"_totgeoprs.frc", "_totgeoprs.ld", "Total geopress forces ", ""},
    {"_fcpltm.frc", "_fcpltm.ld", "Cross coupling potential forces ", ""},
    {"_bsflow.frc", "_bsflow.ld", "Base flow forces ", ""},
    {"_manoeuvre.frc", "_manoeuvre.ld", "Base flow forces ", ""},
    {"_Morison.frc", "_Morison.ld", "Total forces from the Morison model", ""},
    {"_Mor_stru_acc.frc", "_Mor_stru_acc.ld", "Morison forces due to structure acc.", ""},
    {"_Mor_fluid_acc.frc", "_Mor_fluid_acc.ld", "Morison forces due to fluid particle acc.", ""},
    {"_Mor_rel_vel.frc", "_Mor_rel_vel.ld", "Morison forces due to relative velocity", ""},
    {"_Mor_buoyancy.frc", "_Mor_buoyancy.ld", "Buoyancy forces on Morison model", ""},
    {"_Mor_froudek.frc", "_Mor_froudek.ld", "Froude-krylov forces on pressure area elements", ""},
    {"_wline.frc", "_wline.ld", "Waterline forces ", ""},
    {"_dll.frc", "_fdll.ld", "External dll forces ", "FDLL"},
}};

}  // namespace

// Kind 1 is element 0 and kind 40 is element 39; other numbers throw before the array is touched.
// The reference points into static storage and stays valid for the whole run.
const ForceKind& FORCE_KIND_TABLE(int k) {
  if (k < 1 || k > kForceKinds) throw std::out_of_range("force kind " + std::to_string(k) + " outside 1 to 40");
  return kKinds[static_cast<std::size_t>(k - 1)];
}

std::string load_suffix_block() {
  std::string s;
  s.reserve(40 * kForceKinds);
  for (const auto& kind : kKinds) {
    std::string name(kind.ld_suffix);
    // Padding to a fixed width lets a reader find kind k at offset 40 * (k - 1), so kind 3 starts
    // at 80 and the block has 1600 characters. A suffix over 40 characters would be cut; the
    // longest now has 25.
    name.resize(40, ' ');
    s += name;
  }
  return s;
}

bool force_file_wanted(const FArray<int, 1>& IFOUT, int k) {
  int decides = k;
  // The flags of kinds 25 and 26 themselves are not looked at: asking for 26 reads IFOUT(24).
  if (k == 25 || k == 26) decides = 24;
  if (k == 28 || k == 29) decides = 27;
  return IFOUT(decides) != 0;
}

// Unlike the force files, each kind here follows its own flag, and a negative value means no file.
bool load_file_wanted(const FArray<int, 1>& ILOUT, int k) { return ILOUT(k) > 0; }

}  // namespace kelvo::solver
