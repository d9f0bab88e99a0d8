#pragma once
// Database files (MD-files) of the data-handling system: open with the control area, flush and
// close, and the text words of a file in the other byte order.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::database {

// Opens MD-file IFILE on unit |IUNIT| under NAME with the keyword STATUS (NEW, OLD, READ,
// SCRATCH, UNKNOWN, EMPTY, ANY, RESTART, EXTEND); STATUS returns "EMPTY", "RESULTS", "ERROR"
// or stays; NWS returns the granted sector length. A positive IUNIT gives the file an account.
void MAOP02(int IFILE, int& NWS, int IUNIT, std::string_view NAME, std::string& STATUS);
// Creates (NEW, EMPTY, SCRATCH, UNKNOWN, ANY) or reads (OLD, READ, RESTART) the ALLOCATE record
// at control-area address IP and the file's account words; IP returns the address after it.
void ALMD03(int IFILE, int NWR, int IUNIT, int KMAX, std::string_view STATUS, int& IP);
// Writes the file's modified buffers and its control records and commits it; the file stays open.
void FLSH02(int IFILE);
// Closes MD-file IFIL (0: every MD-file and then the master file and CD-file).
void MACL02(int IFIL);
// For a file in the other byte order reverses the bytes of WORDS(2) .. WORDS(n), n = WORDS(1)
// modulo 256, and returns n; otherwise returns 0.
int DHS_SWAP_TEXT_WORDS(int IFILE, std::int32_t* WORDS);

}  // namespace kelvo::database
