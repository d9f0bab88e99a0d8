/*
 * Fills the input struct of each program from KELVO_INP along one path: the struct is copied into
 * a fresh KelvoInp, get_namelist works on that, and the same items are copied back. The item lists
 * in the header produce the members and both copies, so an item added to a list is carried through
 * without further code. The whole group stays in program_inputs.items, where the readers find what
 * their struct lacks, such as FILE_MASS or IWAVE_MODEL. The next read overwrites that storage, so
 * a reference into it shows the newest group only.
 */
#include "input/program_inputs.hpp"

#include "input/detail.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "input/get_namelist.hpp"
#include "input/mass_inp.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

using detail::trim_right;
using detail::given;

ProgramInputsModule program_inputs;

namespace {
constexpr int kListing = 6;

void line(std::string_view text) { (void)(fio::Writer(kListing, "(A)") << text).finish(); }

// Relies on the enclosing function naming its parameters from and to, which lets one macro serve
// both directions.
#define KELVO_COPY_TO(name) to.name = from.name;
template <class Sub>
void copy_in(const Sub&, KelvoInp&);
template <class Sub>
void copy_out(const KelvoInp&, Sub&);
// Defines both specialisations for one struct. They must stand ahead of the first use of the
// templates, in read_group and the constructors, because the primary templates have no body.
#define KELVO_SUBSET_COPIES(Sub, LIST)                     \
  template <>                                              \
  void copy_in(const Sub& from, KelvoInp& to) {            \
    LIST(KELVO_COPY_TO)                                    \
  }                                                        \
  template <>                                              \
  void copy_out(const KelvoInp& from, Sub& to) {           \
    LIST(KELVO_COPY_TO)                                    \
  }
KELVO_SUBSET_COPIES(SetupInput, KELVO_SETUP_ITEMS)
KELVO_SUBSET_COPIES(FourierInput, KELVO_FOURIER_ITEMS)
KELVO_SUBSET_COPIES(LoadsInput, KELVO_LOADS_ITEMS)
KELVO_SUBSET_COPIES(StruInput, KELVO_STRU_ITEMS)

// The group is read into the reader's own storage, seeded with the caller's values so that
// items without a default keep them, and the subset is handed back.
template <class Sub>
KelvoInp& read_group(int inp_unit, int log_unit, const Sub& in) {
  KelvoInp& items = program_inputs.items;
  // Assigning a new object first keeps values of an earlier read out of the items that the struct
  // does not carry.
  items = KelvoInp{};
  copy_in(in, items);
  // get_namelist needs this array; its contents are dropped on return.
  FArray<float, 1> extra(100);
  get_namelist(inp_unit, log_unit, items, extra);
  return items;
}

// The name of element i (0-based, column-major) of an item: NAME, NAME(3) or NAME(2,5).
std::string element_name(const fio::NmlVar& v, std::size_t i) {
  if (v.bounds.empty()) return v.name;
  std::string index;
  for (std::size_t d = 0; d < v.bounds.size(); ++d) {
    const auto extent = static_cast<std::size_t>(v.bounds[d].extent());
    if (d > 0) index.push_back(',');
    // The first index runs fastest. With the bounds 1 to 3 and 1 to 4, element 7 gives 7 % 3 = 1,
    // index 2, then 7 / 3 = 2, index 3: NAME(2,3).
    index.append(std::to_string(v.bounds[d].lo + static_cast<long>(i % extent)));
    i /= extent;
  }
  return v.name + "(" + index + ")";
}

// Every real item of the group must be a number: a NaN or an infinity would pass every range
// check and end in journals of non-finite values. The first such element stops the run.
void refuse_non_finite_items(KelvoInp& items, std::string_view routine) {
  for (const ItemRow& row : kelvo_inp_table(items)) {
    const fio::NmlVar& v = row.var;
    if (v.kind != fio::Kind::Real && v.kind != fio::Kind::Double) continue;
    // A scalar has no bounds, so the product stays 1 and its single value is still tested.
    std::size_t n = 1;
    for (const auto& b : v.bounds) n *= static_cast<std::size_t>(b.extent());
    for (std::size_t i = 0; i < n; ++i) {
      const double x = v.kind == fio::Kind::Real ? static_cast<const float*>(v.data)[i]
                                                 : static_cast<const double*>(v.data)[i];
      if (std::isfinite(x)) continue;
      line("ERROR: Error detected in " + std::string(routine));
      line("       " + element_name(v, i) + " = " + (std::isnan(x) ? "NaN" : x > 0 ? "+Infinity" : "-Infinity"));
      line("       every real input item must be a finite number");
      STOP_PROGRAM(0);
    }
  }
}

// Built once, at the first call, and shared by the constructors below.
const KelvoInp& fresh_defaults() {
  static const KelvoInp d = [] {
    KelvoInp k;
    set_kelvo_inp_defaults(k);
    return k;
  }();
  return d;
}
}  // namespace

// Makes the check available outside this unit; GET_INPUT_SOLVE runs it on its own group.
void refuse_non_finite_inputs(KelvoInp& items, std::string_view routine) { refuse_non_finite_items(items, routine); }

SetupInput::SetupInput() { copy_out(fresh_defaults(), *this); }
FourierInput::FourierInput() { copy_out(fresh_defaults(), *this); }
// FILE_AUX is not in the item list, so it keeps its blank initial value until GET_INPUT_LOADS
// forms the name.
LoadsInput::LoadsInput() { copy_out(fresh_defaults(), *this); }
StruInput::StruInput() { copy_out(fresh_defaults(), *this); }

void GET_INPUT_SETUP(int inp_unit, int log_unit, SetupInput& in) {
  KelvoInp& items = read_group(inp_unit, log_unit, in);
  // Covers the whole group, including items that SetupInput does not carry.
  refuse_non_finite_items(items, "GET_INPUT_SETUP");
  copy_out(items, in);
  // the journals are named <FILEJOU>.jou1 ...: a prefix without a file name would hide them
  const std::string_view jou = trim_right(in.FILEJOU);
  // The prefix 'run/' is refused, while 'run/a' passes and gives run/a.jou1.
  if (jou.empty() || jou.back() == '/' || jou.back() == '\\') {
    line("ERROR: FILEJOU = '" + std::string(jou) + "' in KELVO_INP; it must end in a file name, which the journal " +
         "files take with .jou1, .jou2, ... appended");
    STOP_PROGRAM(0);
  }
}

void GET_INPUT_FOURIER(int inp_unit, int log_unit, FourierInput& in) {
  KelvoInp& items = read_group(inp_unit, log_unit, in);
  copy_out(items, in);
  float(&g)[6] = program_inputs.gyration;
  g[0] = items.RGYR_X;
  g[1] = items.RGYR_Y;
  g[2] = items.RGYR_Z;
  g[3] = items.MOM_XZ;
  // The group supplies four of the six values; the last two have no item here.
  g[4] = g[5] = 0.0f;
  if (items.LOUTGLO) {
    // The counts, ILOUT and cut positions go straight into the caller's struct, the boxes, mass
    // and centre into the reader's storage. This has to follow copy_out, which would otherwise put
    // the KELVO_INP values back over those of the mass file.
    MassInpArgs a{in.NLOAD1,      in.NLOAD2,      in.NLOAD3,      in.ILOUT,  in.XLOAD1, in.XLOAD2,
                  in.XLOAD3,      items.BOXLOAD1, items.BOXLOAD2, items.BOXLOAD3, items.MASS, items.XCG,
                  items.YCG,      items.ZCG,      g};
    READ_MASS_INP(a, in.DENSITY, program_inputs.mass_status, items.FILE_MASS);
  }
  if (items.IWAVE_MODEL == 9) {
    (void)(fio::Writer(kListing, "*") << "iwave_model = " << items.IWAVE_MODEL).finish();
    line("ERROR: It is not allowed to do Fourier analysis since we do not have ");
    line("       direct wave component information for this wave model.");
    STOP_PROGRAM(0);
  }
}

void GET_INPUT_LOADS(int inp_unit, int log_unit, LoadsInput& in) {
  KelvoInp& items = read_group(inp_unit, log_unit, in);
  copy_out(items, in);
  const bool aux = given(items.FILE_FAUX) || given(items.FILE_FAUX_TAVI) || given(items.FILE_FAUX_VANTOR);
  std::string name = "0";
  // The name is formed only when an auxiliary-force file and FILEPR are both given; in other cases
  // it stays "0" and MOR_TOPSEL is not looked at.
  if (aux && given(items.FILEPR)) {
    if (items.MOR_TOPSEL == 0) {
      line("ERROR: Load transfer of auxiliary forces needs morison model.");
      STOP_PROGRAM(0);
    }
    name = std::string(trim_right(items.FILEFRC)) + "_faux";
    // The suffix takes 5 characters, so a trimmed FILEFRC of up to 195 fits.
    if (name.size() > 200) {
      line("ERROR: Error detected in GET_INPUT_LOADS");
      line("       FILEFRC is too long to form the auxiliary-force file name: " + std::string(trim_right(items.FILEFRC)));
      STOP_PROGRAM(0);
    }
  }
  in.FILE_AUX.assign(200, ' ');
  // Overwrites as many blanks as the name has characters, so the length stays 200. A longer name
  // would stretch the string, hence the limit above.
  in.FILE_AUX.replace(0, name.size(), name);
}

void GET_INPUT_STRU(int inp_unit, int log_unit, StruInput& in) {
  // The struct seeds the read and then receives the result; nothing is derived or checked here.
  copy_out(read_group(inp_unit, log_unit, in), in);
}

}  // namespace kelvo::input
