#pragma once
// The main routine of kelvo_fourier: program start, parameters and datasets, checks and groups,
// the interface files and text tables, the loop over the speed and heading groups, and the end
// records.
//
// The routines of the checks, the grouping, the analyses and the writers are called through
// FourierCalls; an entry left empty stops the run with a message naming it when the run
// reaches it. A test replaces entries by recorders.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::fourier {

inline constexpr int GEOMETRY_COUNT_UNIT = 17;
inline constexpr int RESULT_FILE_UNIT = 101;
inline constexpr int LOAD_RESULT_FILE_UNIT = 90;

struct FourierMainModule;
using FourierCall = std::function<void(FourierMainModule& m)>;

struct FourierCalls {
  // input and checks
  FourierCall check_combination, check_dataset, sort_data, print_datasets, select_pressures;
  // interface files and text tables
  FourierCall grfinit, grfinit_lt, open_outfiles;
  // group loop
  FourierCall alloc_results, calm_sea, analyse_all, write_addmass, write_tables, write_ktf, write_ktf_lt,
      dealloc_results;
  // the end record IEND of a result file (the unit in m.end_unit); false when its write or close
  // failed, with the failing step in m.end_failure (1 the record, 2 the close)
  std::function<bool(FourierMainModule& m)> end_record;
};

struct FourierMainModule {
  std::string prefix = std::string(96, ' ');        // INPUT, "fourier" when not given
  std::string load_prefix = std::string(205, ' ');  // prefix + "_load"
  int skip_flag = 0;                                // of the environment checks
  int NLT = 0;                                      // load-transfer panels
  // the current dataset, speed group and heading group
  int dataset = 0, iv = 0, ih = 0;
  // per speed group
  int calm_flag = 0;                  // -1 with a usable calm-sea run, else 0
  int out_counter = 0, out_counter_load = 0;
  // per heading group
  FArray<int, 1> current_sets;
  int ncurrent = 0, NFREQ = 0, output_count = 0, freq_offset = 0;
  FArray<float, 1> group_freq, group_period;
  FArray<int, 1> group_slot;
  std::array<int, 6> mode_start{};
  // end records
  int end_unit = 0, end_failure = 0;
  FourierCalls calls;
};
extern FourierMainModule fourier_main_state;  // a test resets it with fourier_main_state = {}

// Sets the entries that are empty to the routines of this build.
void bind_default_calls(FourierCalls& calls);

// The main routine of kelvo_fourier.
void FOURIER_MAIN();

// Output frequencies from the first heading group (count 0): the analysed frequencies of a
// linear first dataset (group_freq, sorted), else one per dataset of the group.
void outfreqs_from_group(const FourierMainModule& m, int count, FArray<float, 1>& list);

}  // namespace kelvo::fourier
