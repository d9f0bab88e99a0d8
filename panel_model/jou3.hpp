#pragma once
// The base-flow journals that the set-up program writes and the solver reads (all reals IEEE
// single, one unformatted sequential record each):
//   .jou3     7 N values: per unknown phi, vx, vy, vz per unit speed, dvxdx, dvydy, wflux;
//             then one record of 8 bytes, the checksum of the panel model (model_checksum)
//             that the journals were computed for (absent in journals of earlier builds)
//   .jou3off  4 NOFF values: per off-body point phi, vx, vy, vz per unit speed
//   .jou4     with IFSBC = 3, one record of 3 N values per mode 3, 4, 5: per unknown the
//             velocity change dvx, dvy, dvz per unit mode displacement
// The writers refuse a record holding NaN or an infinity (JOU_NOT_FINITE, nothing written) and
// otherwise return the IOSTAT of the write. The readers return 0, the IOSTAT of the read, or -3
// with message set when the record does not hold exactly the values the layout gives.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::panel_model {

struct Grid;

struct Jou3Record {
  std::vector<float> phi, vx, vy, vz, dvxdx, dvydy, wflux;  // N each
};
[[nodiscard]] int write_jou3_record(int unit, int N, const FArray<float, 1>& phi, const FArray<float, 1>& vx,
                                    const FArray<float, 1>& vy, const FArray<float, 1>& vz,
                                    const FArray<float, 1>& dvxdx, const FArray<float, 1>& dvydy,
                                    const FArray<float, 1>& wflux);
// Reads the next record as a .jou3 record of N unknowns: 0, the IOSTAT, or -3 with message set
// when the record does not hold exactly 7 N reals.
[[nodiscard]] int read_jou3_record(int unit, int N, Jou3Record& r, std::string& message);
// A checksum (64-bit FNV-1a) of the panel model as read: the sheet count, the coefficient counts
// of every sheet and the bit patterns of the coordinates of the sheets' nodes; never 0. The same model file
// read with the same length scale gives the same checksum in every program.
[[nodiscard]] std::uint64_t model_checksum(const Grid& g);
// The checksum record of .jou3 (after the base-flow record).
[[nodiscard]] int write_checksum_record(int unit, std::uint64_t sum);
// Reads the record after the base-flow record: 0 with sum set, 1 when the file ends there (a
// journal of an earlier build), the IOSTAT of the read, or -3 with message set when the record
// is not 8 bytes long.
[[nodiscard]] int read_checksum_record(int unit, std::uint64_t& sum, std::string& message);
// .jou3off: per point phi, vx, vy, vz.
[[nodiscard]] int write_jou3off_record(int unit, int noff, const FArray<float, 1>& phi, const FArray<float, 1>& u,
                                       const FArray<float, 1>& v, const FArray<float, 1>& w);
[[nodiscard]] int read_jou3off_record(int unit, int noff, std::vector<float>& phi, std::vector<float>& u,
                                      std::vector<float>& v, std::vector<float>& w, std::string& message);
// .jou4 mode record: per unknown dvx, dvy, dvz.
[[nodiscard]] int write_mode_record(int unit, int N, const FArray<float, 1>& vx, const FArray<float, 1>& vy,
                                    const FArray<float, 1>& vz);
[[nodiscard]] int read_mode_record(int unit, int N, std::vector<float>& dvx, std::vector<float>& dvy,
                                   std::vector<float>& dvz, std::string& message);

}  // namespace kelvo::panel_model
