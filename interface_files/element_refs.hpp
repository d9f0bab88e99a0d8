#pragma once
// Element reference data: one reference of an element's GELREF1 record (material, section,
// transformation, ...) by option name, given once for the element or once per element node.
#include <span>
#include <string_view>
#include <vector>

namespace kelvo::interface_files {

inline constexpr int GELREF1_WORDS = 420;  // longest GELREF1 record read

struct ElementRefs {
  // scratch kept between calls: the record read last (none while element == 0)
  std::vector<float> record;
  int nwords = 0;
  int element = 0;
  int nodes = 0;  // node count of the element once known, else 0
};
extern ElementRefs element_refs;  // a test fixture starts with element_refs = {}

// The reference OPTION (MATNO, ADDNO, INTNO, MINTNO, STRANO, STRENO, STREPONO, GEONO, FIXNO,
// ECCNO, TRANSNO; unique abbreviations in any case) of internal element IELNO of the current
// database selection (0: the element read last). MATNO to STRENO are single values; STREPONO
// to TRANSNO are none (word 0), one value for the element, or, when their word is negative, one
// value per node from the lists that follow word 13. Up to MXVAL values go to IVAL, their
// number to NVAL. ISTAT: 0; 1 a node list cut to MXVAL; -1 no GELREF1 record (or one longer
// than 420 words, or shorter than its lists); -2 illegal option; -3 element 0 before any
// element; -4 no GELMNT1 record; -5 an element type without a node count; -6 MXVAL not
// positive.
void KTFGF1(std::string_view OPTION, int IELNO, int MXVAL, int& NVAL, std::span<int> IVAL, int& ISTAT);

}  // namespace kelvo::interface_files
