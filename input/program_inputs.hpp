#pragma once
// The input readers of kelvo_setup, kelvo_fourier, kelvo_stru and kelvo_snapshots: each reads
// KELVO_INP through get_namelist and hands its program a fixed subset of the items. The
// items outside the subset stay in the reader's own storage.
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"

namespace kelvo::input {

#define KELVO_SETUP_ITEMS(X)                                                                              \
  X(ALENGTH) X(FILE_TVG) X(FILE_FS) X(FILE_DRYGEO) X(FILEJOU) X(FILESTATUS) X(IFLUX_DB) X(ISPLINE)       \
  X(NPANFLUX) X(KPANFLUX) X(IPANFLUX) X(JPANFLUX) X(FPANFLUX) X(INFMETH) X(INFORDER) X(INFNMR) X(INFBND)  \
  X(INFINVS) X(B_FILTER) X(H1) X(H2) X(IFSBC) X(N_KERNEL) X(INFWADD) X(CSDIMFACTOR) X(CSNOELM) X(NOFFUDF) \
  X(XOFF) X(YOFF) X(ZOFF) X(DIFFGRIDSIZE) X(FSDISRATIO)

#define KELVO_FOURIER_ITEMS(X)                                                                             \
  X(ILIN) X(MODE) X(ALENGTH) X(GRAV) X(DENSITY) X(SPEEDX) X(XMTN) X(YMTN) X(ZMTN) X(NOMEGA) X(PERIOD)      \
  X(BETA) X(AMPLTD) X(PHASE) X(NLOAD1) X(NLOAD2) X(NLOAD3) X(XLOAD1) X(XLOAD2) X(XLOAD3) X(IRUD) X(RUD_XR) \
  X(RUD_YR) X(RUD_ZR) X(ILOUT) X(IFORM) X(NREL) X(XREL) X(YREL) X(ZREL) X(NWEL) X(XWEL) X(YWEL) X(ZWEL)   \
  X(NPRESS) X(XPRESS) X(YPRESS) X(ZPRESS) X(FILEPR) X(FILEFRC) X(FILLD) X(FILEREL) X(FILEWEL) X(FILEPRESS) \
  X(FILEMOT) X(FILEPF) X(SHIPPAR) X(DETFRC) X(FILE_TVG) X(DRY_PRESS) X(INFWADD) X(NOFFUDF) X(KFILTER)     \
  X(MSTEADY) X(IFSBC) X(WADD_FILTER)

#define KELVO_LOADS_ITEMS(X)                                                                               \
  X(ILIN) X(MODE) X(ALENGTH) X(GRAV) X(DENSITY) X(SPEEDX) X(XMTN) X(YMTN) X(ZMTN) X(NOMEGA) X(PERIOD)      \
  X(BETA) X(AMPLTD) X(PHASE) X(NLOAD1) X(NLOAD2) X(NLOAD3) X(XLOAD1) X(XLOAD2) X(XLOAD3) X(IRUD) X(RUD_XR) \
  X(RUD_YR) X(RUD_ZR) X(ILOUT) X(IFORM) X(NREL) X(XREL) X(YREL) X(ZREL) X(NPRESS) X(XPRESS) X(YPRESS)     \
  X(ZPRESS) X(FILEPR) X(FILEFRC) X(FILLD) X(FILEREL) X(FILEPRESS) X(FILEMOT) X(FILEPF) X(SHIPPAR)         \
  X(DETFRC) X(FILE_TVG) X(DRY_PRESS) X(MOR_TOPSEL) X(IRESTYP)

#define KELVO_STRU_ITEMS(X) X(MAINHEADING) X(TZ) X(HS) X(FILEPR) X(IRESTYP)

#define KELVO_ITEM_MEMBER(name) decltype(KelvoInp::name) name;

// The items each reader hands back, with the sizes and defaults of the group.
struct SetupInput {
  KELVO_SETUP_ITEMS(KELVO_ITEM_MEMBER)
  SetupInput();
};
struct FourierInput {
  KELVO_FOURIER_ITEMS(KELVO_ITEM_MEMBER)
  FourierInput();
};
struct LoadsInput {
  KELVO_LOADS_ITEMS(KELVO_ITEM_MEMBER)
  std::string FILE_AUX = std::string(200, ' ');  // the auxiliary-force file name, "0" when none
  LoadsInput();
};
struct StruInput {
  KELVO_STRU_ITEMS(KELVO_ITEM_MEMBER)
  StruInput();
};

// The readers' own storage: the whole group of the last read.
struct ProgramInputsModule {
  KelvoInp items;
  float gyration[6] = {};
  int mass_status = 0;
};
extern ProgramInputsModule program_inputs;

void GET_INPUT_SETUP(int inp_unit, int log_unit, SetupInput& in);
// Every real item of the group (each element of an array item) must be a finite number; the
// first NaN or infinity ends the run with "ERROR: Error detected in " routine and the element
// named on the listing.
void refuse_non_finite_inputs(KelvoInp& items, std::string_view routine);
void GET_INPUT_FOURIER(int inp_unit, int log_unit, FourierInput& in);
void GET_INPUT_LOADS(int inp_unit, int log_unit, LoadsInput& in);
void GET_INPUT_STRU(int inp_unit, int log_unit, StruInput& in);

}  // namespace kelvo::input
