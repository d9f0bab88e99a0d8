#pragma once
// The frequency-domain result interface file (<INPUT>G1.KTF): its definition records, the result
// records of every speed and heading group at the output frequencies, and its end record.
#include <array>
#include <complex>
#include <string>
#include <string_view>

namespace kelvo::fourier {

// The bracketing of an output frequency by two analysed ones, kept from call to call.
struct Bracket {
  int i1 = 1, i2 = 1;
  float w1 = 0.5f, w2 = 0.5f;
};

struct ResultFileModule {
  Bracket result, load;  // of the result file and of the load-transfer file
  int status = 0;        // of grfinit: -1 after a failure
  // The files are written under a temporary name and take their own name when the run is
  // complete (staged_files.hpp): a failed file is removed, and the run ends as a failed run.
  std::string result_name, load_name;  // the names the complete files take
  bool failed = false;
};
extern ResultFileModule result_file;  // a test resets it with result_file = {}

// Creates the file on the result-file unit and writes its definition records.
void grfinit(std::string_view prefix);
// The records of speed group S at the output frequencies; refcount (in/out) numbers them.
void write_ktf(int S, int& refcount, int n, int kind, const std::array<int, 6>& mode_start);
// The load-transfer result file (<INPUT>_loadG1.KTF): its definition records with the panels
// of the solver's geometry file (nlt from it), and the records of every group.
void grfinit_lt(std::string_view load_prefix, int& nlt, int& status);
void write_ktf_lt(int S, int& refcount, int n, int kind, int nlt);
// Amplitude and unwrapped phase interpolated with the weights.
[[nodiscard]] std::complex<float> interp_ampphase(std::complex<float> a, std::complex<float> b, float w1, float w2);
// The end record IEND on the file on `unit` and its close; false with failure 1 (the record) or
// 2 (the close), the file then given up.
bool end_result_file(int unit, int& failure);

}  // namespace kelvo::fourier
