#pragma once
// Superelement lists of a model database: depth-first walks of the superelement hierarchy
// stored as HIERARCH records (word 2 hierarchy index, 5 level, 8 number of children, 9 on the
// children's hierarchy indices), and the small integer stack the walks keep their path on.
#include <array>
#include <span>
#include <string_view>

namespace kelvo::interface_files {

inline constexpr int STACK_CAPACITY = 200;
inline constexpr int HIERARCH_WORDS = 1000;  // longest HIERARCH record read

struct IntegerStack {
  // scratch shared by the walks, one walk at a time
  int count = 0;
  std::array<int, STACK_CAPACITY> entries{};
};
extern IntegerStack integer_stack;  // a test fixture starts with integer_stack = {}

void ISTCLR();
// A push on a full stack and a pop from an empty one end the run through the system-error
// report (exit status 1).
void IPUSH(int value);
void IPOP(int& value);
[[nodiscard]] int ISTEMP();  // -1 when empty, else 0

// Lists from the start index the superelements that SELECT names ("FIRST-LEVEL": level 1,
// "HIGHER-LEVEL": level above 1, "ALL"), in depth-first order, the start first. ISTAT 0; 1 the
// list was cut at MAXLST entries; -1 an unknown selection; the record layer's status when a
// HIERARCH record cannot be read (count 0). No HIERARCH records: an empty list, status 0.
void KTFGLS(int ISTART, std::string_view SELECT, int MAXLST, std::span<int> LIST, int& NLIST, int& ISTAT);
// The first-level superelements from the start index. With at most one HIERARCH record the
// list is [1] (or empty). A list longer than LIST holds is cut with a message and status 1.
void GESLST(int ISTART, std::span<int> LIST, int& NLIST, int& ISTAT);

}  // namespace kelvo::interface_files
