// Supermatrices and command data of save-file records: LSPM04 restores a directory and loads
// the submatrices that ALSM03 allocates; LCMD09 loads a table of triples with their data;
// RESM03 releases a supermatrix; SCDW00 sets one CD word; MDI_DUMP lists a directory.
#include "database/save_matrix.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/save_file.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
// Keeps a supermatrix as a directory and an address table in CD-arrays with its submatrices in a
// database file, and restores, prints and releases it in that form. The readers share one path:
// read_matrix_directory, check_matrix_directory, then submatrix_sizes, whose block order is that
// of the address table. LSPM04 writes directory and table from the data stream, lets ALSM03 turn
// the marks in the table into addresses, and then loads the blocks. LCMD09 and LMAC04 take command
// tables and control data from the same stream. Failures pass through dhs.IERR; a negative value
// on entry makes these loaders, ALSM03 and RESM03 return at once.
constexpr int kMaxPartitions = 1000000;   // more blocks than any CD-array could list
// Table entries that ALSM03 reads, changes and writes back at a time.
constexpr int kAddressBuffer = 300;

void error_lines(const char* routine, int code) {
  dhs_print("");
  dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + " ***");
  dhs_print("     ERROR FLAG =" + icol(code, 3));
}

// These types carry partitions and an address table; a full matrix names its file and address in
// the directory itself.
bool is_partitioned(int it) { return it >= 2 && it <= 5; }

// The address table of a checked directory with its n submatrices: file, a word, the entries.
std::vector<int> read_address_table(const MatrixDirectory& d, std::size_t n) {
  // Two words precede the entries, so submatrix k, counted from 0, stands at table[k + 2]. n sets
  // the number of words read, which is why the directory has to be checked first.
  std::vector<int> table(n + 2);
  int p = d.IPMA;
  NCDR01(d.MA, p, static_cast<int>(table.size()), table.data());
  return table;
}

// The error lines of the command-data and control-data loaders.
void table_failure(const char* routine, int code) {
  dhs.IERR = code;
  dhs_print("");
  dhs_print(std::string(" *** ERROR RETURN FROM ") + routine);
  dhs_print("     ERROR FLAG =" + icol(code, 3));
}

// A failed load of their data: a broken stream (below -2) is the record's fault (-3),
// anything else fails the load (-1).
void table_load_failure(const char* routine, int code) {
  // The split decides what happens in free_data: -3 is counted as one damaged record, while -1
  // ends the load of the file.
  if (code < -2) {
    table_failure(routine, -3);
    dhs_print("     A NON-DATA BLOCK ENCOUNTERED, OR DATA BLOCK NUMBER OUT OF SEQUENCE.");
  } else {
    table_failure(routine, -1);
    dhs_print("     NEGATIVE ERROR FLAG RECEIVED FROM DAKROL (DHS)");
  }
}
}  // namespace

// The result is 0 when nothing could be read, so callers must look at dhs.IERR to tell this from a
// stored 0.
int read_cd_word(int ia, int ip) {
  std::int32_t w = 0;
  NCDR01(ia, ip, 1, &w);
  return w;
}

// One word of the data stream into a local word: LOAD04's code, 0 on success.
int load_stream_word(int& w) {
  // With array 0 and kind 0 the word goes to the span; ip is a mere placeholder.
  int ip = 0;
  LOAD04(1, 0, ip, std::span<std::int32_t>(&w, 1), 0);
  return dhs.IERR;
}

// NW stream words into CD-array ia from ip on.
int load_stream_to_cd(int nw, int ia, int ip) {
  LOAD04(nw, ia, ip, {}, 1);
  return dhs.IERR;
}

// Two leading words plus one entry for each stored block. With NRP = 3, types 2 and 3 need 5 words
// and type 4 needs 8; type 5 with NCP = 2 also needs 8. The sum is 64 bits wide because a million
// partitions of type 4 exceed an int. Types without a table give -1.
long long address_table_words(int IT, long long NRP, long long NCP) {
  switch (IT) {
    case 2:
    case 3: return NRP + 2;
    case 4: return NRP * (NRP + 1) / 2 + 2;
    case 5: return NRP * NCP + 2;
    default: return -1;
  }
}

// Reads in stages, since the type decides how long the directory is: three words, four more from
// type 2 on, then NRP + 1 row and, for type 5, NCP + 1 column partitions. p moves on from read to
// read. The result may be incomplete, so it needs check_matrix_directory before its partitions are
// used.
MatrixDirectory read_matrix_directory(int MDI, int IPMDI) {
  MatrixDirectory d;
  std::array<std::int32_t, 7> head{};
  int p = IPMDI;
  NCDR01(MDI, p, 3, head.data());
  d.id1 = head[0];
  d.id2 = head[1];
  d.IT = head[2];
  if (d.IT < 2 || dhs.IERR < 0) return d;
  NCDR01(MDI, p, 4, head.data() + 3);
  d.MA = head[3];
  d.IPMA = head[4];
  d.NRP = head[5];
  d.NCP = head[6];
  // The count is bounded before the vector is sized, so a damaged directory cannot ask for a huge
  // one. rows then stays empty, which the check and MDIR29 take as the sign of a bad count.
  if (!is_partitioned(d.IT) || d.NRP < 1 || d.NRP > kMaxPartitions) return d;
  d.rows.resize(static_cast<std::size_t>(d.NRP) + 1);
  NCDR01(MDI, p, d.NRP + 1, d.rows.data());
  if (d.IT == 5 && d.NCP >= 1 && d.NCP <= kMaxPartitions) {
    d.cols.resize(static_cast<std::size_t>(d.NCP) + 1);
    NCDR01(MDI, p, d.NCP + 1, d.cols.data());
  }
  return d;
}

// Returns 0 or -3 and leaves dhs.IERR alone, so each caller chooses its own error code. After a 0,
// the partitions have the lengths that the loops of submatrix_sizes rely on.
int check_matrix_directory(const MatrixDirectory& d) {
  if (!is_partitioned(d.IT) || d.MA < 1 || d.MA > dhs.NCDA || d.IPMA < 1 || d.NRP < 1) return -3;
  // Types 2 to 4 have no column partition and must hold -1 in its place; type 5 needs at least one
  // block column.
  if (d.IT < 5 ? d.NCP != -1 : d.NCP < 1) return -3;
  // This also catches counts above kMaxPartitions, whose vectors were left empty, and so guards
  // the front() below.
  if (d.rows.size() != static_cast<std::size_t>(d.NRP) + 1) return -3;
  if (d.IT == 5 && d.cols.size() != static_cast<std::size_t>(d.NCP) + 1) return -3;
  const long long maxsub2 = static_cast<long long>(dhs.MAXSUB) * dhs.MAXSUB;
  // A partition lists the first row of each block and ends one past the last: 1, 4, 9 means blocks
  // of 3 and 5 rows. It must start at 1 and rise, with no step above MAXSUB squared.
  const auto blocks_ok = [&](const std::vector<int>& part) {
    if (part.front() != 1) return false;
    for (std::size_t k = 1; k < part.size(); ++k) {
      const long long size = static_cast<long long>(part[k]) - part[k - 1];
      if (size < 1 || size > maxsub2) return false;
    }
    return true;
  };
  if (!blocks_ok(d.rows) || (d.IT == 5 && !blocks_ok(d.cols))) return -3;
  return 0;
}

// Sizes in the order of the address table, which loading, printing and releasing match by index.
// Rows 1, 3, 6 give blocks of 2 and 3: type 2 yields 2, 3; type 3 yields 4, 9; type 4, the upper
// triangle column by column, yields 4, 6, 9. An unchecked directory could index past the
// partitions.
std::vector<long long> submatrix_sizes(const MatrixDirectory& d) {
  std::vector<long long> s;
  const auto R = [&](int i) { return static_cast<long long>(d.rows[i]) - d.rows[i - 1]; };
  const auto C = [&](int j) { return static_cast<long long>(d.cols[j]) - d.cols[j - 1]; };
  switch (d.IT) {
    case 2:
      for (int i = 1; i <= d.NRP; ++i) s.push_back(R(i));
      break;
    case 3:
      for (int i = 1; i <= d.NRP; ++i) s.push_back(R(i) * R(i));
      break;
    case 4:
      for (int j = 1; j <= d.NRP; ++j)
        for (int i = 1; i <= j; ++i) s.push_back(R(i) * R(j));
      break;
    case 5:
      for (int j = 1; j <= d.NCP; ++j)
        for (int i = 1; i <= d.NRP; ++i) s.push_back(R(i) * C(j));
      break;
    default: break;
  }
  return s;
}

void SCDW00(int IA, int& IP, int value) {
  if (dhs.IERR < 0) return;
  // Built before the write, because IP moves on with it and the error lines should show the value
  // at entry. Callers use this movement to fill consecutive words with repeated calls.
  const std::string entry = "     ENTERING SCDW00 : IA=" + icol(IA, 4) + " IP=" + icol(IP, 10);
  if (dhs.IPSWCD >= 1) dhs_print(entry);
  const auto fail = [&](int code) {
    dhs.IERR = code;
    error_lines("SCDW00", code);
    dhs_print(entry);
  };
  if (IA < 1 || IA > dhs.NCDA || IP < 1) return fail(-2);
  const std::int32_t w = value;
  NCDW01(IA, IP, 1, &w);
  if (dhs.IERR < 0) return fail(-4);
  if (dhs.IPSWCD >= 1) dhs_print("     LEAVING SCDW00 : IP=" + icol(IP, 10));
}

// Position of block I, K among the table entries, counted from 1; 0 with dhs.IERR = -1 when there
// is none. For type 5 with M = 3 and N = 2, block 2, 2 is number 5 by columns and number 4 by
// rows.
int INDX29(int I, int K, int M, int N, int ITYP, bool row_order) {
  if (dhs.IERR < 0) return 0;
  const auto fail = [&] {
    dhs.IERR = -1;
    dhs_print("");
    dhs_print(" *** ERROR RETURN FROM INDX29 ***");
    dhs_print("     ERROR FLAG =" + icol(-1, 3));
    dhs_print("     I =" + icol(I, 6) + "   K =" + icol(K, 6) + "   M =" + icol(M, 6) + "   N =" + icol(N, 6) +
              "   ITYP =" + icol(ITYP, 6));
    return 0;
  };
  if (I < 1 || K < 1 || I > M || K > N) return fail();
  if (ITYP == 5) return row_order ? K + N * (I - 1) : I + M * (K - 1);
  if (ITYP == 4) {
    // Type 4 stores one triangle, so mirrored blocks share an entry: 1, 3 and 3, 1 both give 4.
    if (I < K) return I + K * (K - 1) / 2;
    if (I == K) return I * (I + 1) / 2;
    return K + I * (I - 1) / 2;
  }
  if (ITYP < 4 && I == K) return I;
  return fail();
}

// Prints nothing of the directory while dhs.IERR is negative, so error paths that want a dump have
// to clear the flag first.
void MDI_DUMP(int MDI, int IPMDI, int option) {
  (void)option;
  dhs_print("");
  dhs_print("     DUMP OF MATRIX CONTROL DATA");
  if (dhs.IERR < 0) {
    dhs_print("     THE DUMP IS PROHIBITED BY THE ERROR FLAG");
    return;
  }
  if (MDI < 1 || MDI > dhs.NCDA || IPMDI < 1) {
    dhs_print("      MDI=" + icol(MDI, 6) + " IPMDI=" + icol(IPMDI, 8));
    return;
  }
  const MatrixDirectory d = read_matrix_directory(MDI, IPMDI);
  if (dhs.IERR < 0) return;
  if (d.IT < 2) {
    dhs_print("      MDI=" + icol(MDI, 6) + " IPMDI=" + icol(IPMDI, 8) + " IT=" + icol(d.IT, 6));
    return;
  }
  dhs_print("      MDI=" + icol(MDI, 6) + " IPMDI=" + icol(IPMDI, 8) + " IT=" + icol(d.IT, 6) + " MA=" + icol(d.MA, 6) +
            " IPMA=" + icol(d.IPMA, 8) + " NRP=" + icol(d.NRP, 6) + " NCP=" + icol(d.NCP, 6));
  const auto ten_a_line = [](const char* title, const std::vector<int>& v) {
    if (v.empty()) return;
    dhs_print(std::string("     ") + title);
    std::string line;
    for (std::size_t k = 0; k < v.size(); ++k) {
      line += icol(v[k], 12);
      if ((k + 1) % 10 == 0 || k + 1 == v.size()) {
        dhs_print(line);
        line.clear();
      }
    }
  };
  ten_a_line("MATRIX OF ROW PARTITIONS", d.rows);
  ten_a_line("MATRIX OF COLUMN PARTITIONS", d.cols);
  // The partitions are printed before this check, so a damaged directory still shows what it
  // holds; the address table is read for a good one.
  if (check_matrix_directory(d) != 0) return;
  const std::vector<long long> sizes = submatrix_sizes(d);
  const std::vector<int> table = read_address_table(d, sizes.size());
  if (dhs.IERR < 0) return;
  dhs_print("     ADDRESSES TO THE SUBMATRICES");
  dhs_print("     FILE :" + icol(table[0], 6));
  ten_a_line("", std::vector<int>(table.begin() + 2, table.end()));
}

// Copies a directory into IWORK from position IPOS, counted from 1, and returns the position after
// it. On an error IPOS comes back unchanged and dhs.IERR is negative.
int MDIR29(int MDI, int IPMDI, int IPOS, std::span<int> IWORK) {
  if (dhs.IERR < 0) return IPOS;
  const auto outside = [&] {
    dhs.IERR = -2;
    dhs_print(" *** ERROR detected by MDIR29 ***");
    dhs_print("     Array pointer outside IWORK. Error flag =" + icol(dhs.IERR, 4));
    return IPOS;
  };
  const long long size = static_cast<long long>(IWORK.size());
  // Early test for a minimum of room: with 20 words, 12 is the last position accepted. The full
  // length is tested once it is known.
  if (IPOS < 1 || IPOS >= size - 7) return outside();
  const auto put = [&](long long pos, const std::vector<int>& v) {
    std::copy(v.begin(), v.end(), IWORK.begin() + (pos - 1));
    return static_cast<int>(pos + static_cast<long long>(v.size()));
  };
  // Pointer 0 stands for no matrix: three zeros are written and MDI is not read.
  if (IPMDI == 0) return put(IPOS, {0, 0, 0});
  const MatrixDirectory d = read_matrix_directory(MDI, IPMDI);
  if (dhs.IERR < 0) {
    const int code = dhs.IERR;
    dhs_print(" *** DHS-Error detected by MDIR29 ***");
    dhs_print("     DHS Error flag =" + icol(code, 6));
    return IPOS;
  }
  std::vector<int> words = {d.id1, d.id2, d.IT};
  if (d.IT > 1) words.insert(words.end(), {d.MA, d.IPMA, d.NRP, d.NCP});
  if (d.IT > 1 && d.IT < 6) {
    // NRP + NCP + 2 partition words: the rows, and the columns of type 5
    if (d.rows.empty()) return outside();
    words.insert(words.end(), d.rows.begin(), d.rows.end());
    words.insert(words.end(), d.cols.begin(), d.cols.end());
  }
  // Comes before the copy, since put writes without a test. From position 10, 15 words just fit
  // into 24.
  if (IPOS - 1 + static_cast<long long>(words.size()) > size) return outside();
  return put(IPOS, words);
}

void SUPERMATRIX_HEADER_PRINT(int MDI, int IPMDI) {
  if (dhs.IERR < 0) return;
  const MatrixDirectory d = read_matrix_directory(MDI, IPMDI);
  if (dhs.IERR < 0) return;
  const auto lines = [](const std::string& title, const std::vector<int>& v) {
    std::string line = title;
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (k > 0 && k % 12 == 0) {
        dhs_print(line);
        line = std::string(title.size(), ' ');
      }
      line += icol(v[k], 6);
    }
    dhs_print(line);
  };
  lines("     IDENTIFICATION             :", {d.id1, d.id2});
  lines("     SUPERMATRIX TYPE           :", {d.IT});
  if (d.IT < 2) return;
  // For a full matrix this word is a file number; for the partitioned types it is the CD-array of
  // the address table.
  if (d.IT == MATRIX_FULL) {
    lines("     FILE NUMBER                :", {d.MA});
    return;
  }
  std::vector<int> table;
  // With a damaged directory the table stays empty: the file is shown as 0 and the pointer lists
  // are left out, but the partitions are still printed.
  if (check_matrix_directory(d) == 0) {
    table = read_address_table(d, submatrix_sizes(d).size());
    if (dhs.IERR < 0) return;
  }
  lines("     FILE NUMBER                :", {table.empty() ? 0 : table[0]});
  lines("     CD ARRAY NO. CONTAINING MA :", {d.MA});
  lines("     POINTER WITHIN CD ARRAY    :", {d.IPMA});
  lines("     ROW PARTITIONS             :", d.rows);
  if (d.IT == 5) lines("     COLUMN PARTITIONS          :", d.cols);
  if (table.empty()) return;
  // the pointers of the stored submatrices, row after row and column after column
  const int M = d.NRP, N = d.IT == 5 ? d.NCP : d.NRP;
  std::vector<int> by_rows, by_cols;
  for (int i = 1; i <= M; ++i) {
    for (int k = 1; k <= N; ++k) {
      // Types 2 and 3 have diagonal blocks only; INDX29 would report an error for the others.
      if (d.IT < 4 && i != k) continue;
      // INDX29 counts from 1 and two words precede the entries, so position 1 is table[2]. For
      // type 4 a mirrored block shows the same pointer again.
      by_rows.push_back(table[static_cast<std::size_t>(INDX29(i, k, M, N, d.IT) + 1)]);
    }
  }
  for (int k = 1; k <= N; ++k) {
    for (int i = 1; i <= M; ++i) {
      if (d.IT < 4 && i != k) continue;
      by_cols.push_back(table[static_cast<std::size_t>(INDX29(i, k, M, N, d.IT) + 1)]);
    }
  }
  lines("     ROWWISE POINTERS           :", by_rows);
  lines("     COLUMNWISE POINTERS        :", by_cols);
}

// Prints the header, then a line or more for each submatrix. With IOP of 1 or more the stored
// blocks are also read from the file, so that their values are printed and their zeros counted.
void PSMS05(int IARA, int IPA, int IOP) {
  if (dhs.IERR < 0) return;
  dhs_print("     IARA =" + icol(IARA, 4) + "  IPA =" + icol(IPA, 8) + "  IOP =" + icol(IOP, 4));
  const auto fail = [](int code) {
    dhs.IERR = code;
    dhs_print(" *** ERROR RETURN FROM PSMS05 ***");
    dhs_print("     ERROR FLAG =" + icol(code, 3));
  };
  if (IARA < 1 || IARA > dhs.NCDA || IPA < 1) return fail(-2);
  const MatrixDirectory d = read_matrix_directory(IARA, IPA);
  if (dhs.IERR < 0) return fail(-1);
  SUPERMATRIX_HEADER_PRINT(IARA, IPA);
  dhs_print("     CD ARRAY CONTAINING MDI    :" + icol(IARA, 6));
  dhs_print("     POINTER TO MDI             :" + icol(IPA, 6));
  if (d.IT < 2 || d.IT == MATRIX_FULL) return;
  if (check_matrix_directory(d) != 0) return fail(-3);
  const std::vector<long long> sizes = submatrix_sizes(d);
  const std::vector<int> table = read_address_table(d, sizes.size());
  if (dhs.IERR < 0) return fail(-1);
  const int file = std::abs(table[0]);
  // the block rows and columns of each submatrix in table order
  std::vector<std::pair<int, int>> blocks;
  // Must run in the same order as submatrix_sizes, because sizes and table are taken by the index
  // of the block.
  if (d.IT == 4) {
    for (int k = 1; k <= d.NRP; ++k)
      for (int i = 1; i <= k; ++i) blocks.emplace_back(i, k);
  } else if (d.IT == 5) {
    for (int k = 1; k <= d.NCP; ++k)
      for (int i = 1; i <= d.NRP; ++i) blocks.emplace_back(i, k);
  } else {
    for (int i = 1; i <= d.NRP; ++i) blocks.emplace_back(i, i);
  }
  long long stored = 0, allocated = 0, zero_words = 0, nonzero = 0;
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    const auto [i, k] = blocks[n];
    const int rows = d.rows[static_cast<std::size_t>(i)] - d.rows[static_cast<std::size_t>(i - 1)];
    // Type 2 stores one column for each block, type 5 has its own column partition, and the other
    // types use the row partition for both directions.
    const int cols = d.IT == 2 ? 1
                     : d.IT == 5 ? d.cols[static_cast<std::size_t>(k)] - d.cols[static_cast<std::size_t>(k - 1)]
                                 : d.rows[static_cast<std::size_t>(k)] - d.rows[static_cast<std::size_t>(k - 1)];
    const int address = table[n + 2];
    const std::string head =
        "     SUBMATRIX :" + icol(static_cast<long long>(n) + 1, 6) + "    ROW:" + icol(i, 6) + "   COLUMN:" + icol(k, 6);
    allocated += sizes[n];
    // Entry 0 is a zero block and a negative entry a temporary zero. Neither has words in the
    // file, so both add their full size to the zero words and are not read.
    if (address == 0) {
      dhs_print(head + "    IS EQUAL TO ZERO");
      zero_words += sizes[n];
      continue;
    }
    if (address < 0) {
      dhs_print(head);
      dhs_print("     THE SUBMATRIX IS TEMPORARY ZERO");
      zero_words += sizes[n];
      continue;
    }
    dhs_print(head + "    ADDRESS IN FILE:" + icol(address, 10) + "    SIZE:" + icol(sizes[n], 8));
    stored += sizes[n];
    if (IOP < 1) continue;
    std::vector<std::int32_t> w(static_cast<std::size_t>(sizes[n]));
    // Addresses count units of the file, while MARS02 is given a word number from 1: address 3
    // with units of 2 words starts at word 5.
    int word = (address - 1) * std::abs(NWSI02(file)) + 1;
    MARS02(file, word, static_cast<int>(w.size()), w.data());
    if (dhs.IERR < 0) return fail(-1);
    const auto value = [&](int r, int c) {
      float f = 0;
      // The words are read as integers; memcpy takes their bits as a float without breaking the
      // aliasing rules. Values lie column after column, hence r + rows * c.
      std::memcpy(&f, &w[static_cast<std::size_t>(r + rows * c)], sizeof f);
      return f;
    };
    // Eight columns to a group, so 20 columns are printed as groups of 8, 8 and 4.
    for (int c0 = 0; c0 < cols; c0 += 8) {
      const int c1 = std::min(cols, c0 + 8);
      std::string numbers(6, ' ');
      for (int c = c0; c < c1; ++c) numbers += icol(c + 1, 14);
      dhs_print(numbers);
      for (int r = 0; r < rows; ++r) {
        std::string line = icol(r + 1, 6);
        for (int c = c0; c < c1; ++c) line += fio::fstr("(E14.5)", value(r, c));
        dhs_print(line);
      }
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) (value(r, c) == 0.0f ? zero_words : nonzero) += 1;
  }
  dhs_print("     MATRIX " + icol(stored, 10) + " WORDS STORED," + icol(allocated, 10) + " WORDS ALLOCATED");
  if (IOP >= 1) {
    dhs_print("     MATRIX " + icol(zero_words, 10) + " ZERO WORDS," + icol(nonzero, 10) + " Values different from zero.");
  }
  // Without the values, the words not stored count as zeros: 25 stored of 100 gives 75 percent.
  // With them, the zeros inside stored blocks count as well. The test keeps an empty total from
  // dividing by zero.
  const double percent = allocated > 0 ? 100.0 * static_cast<double>(IOP >= 1 ? zero_words : allocated - stored) /
                                             static_cast<double>(allocated)
                                       : 0.0;
  dhs_print("     " + fio::fstr("(F10.2)", static_cast<float>(percent)) + " PERCENT ZEROES.");
}

// Reserves room in the file for each block whose table entry is not 0 and puts the address in
// place of the entry. The directory and its table must already stand in their CD-arrays. Nothing
// is loaded here; LSPM04 does that afterwards.
void ALSM03(int MDI, int IPMDI, int IFILE) {
  if (dhs.IERR < 0) return;
  const std::string entry =
      "     ENTERING ALSM03 : MDI=" + icol(MDI, 4) + " IPMDI=" + icol(IPMDI, 8) + " IFILE=" + icol(IFILE, 4);
  if (dhs.IPSWAL >= 1) dhs_print(entry);
  const auto fail = [&](int code) {
    // Cleared for the time of the dump, which refuses to run under a negative flag. Code -2 gets
    // no dump, as the directory's place itself is in doubt.
    dhs.IERR = 0;
    if (code != -2) {
      dhs_print("     DUMP OF MDI OF THE SUPERMATRIX IS ATTEMPTED");
      MDI_DUMP(MDI, IPMDI, 0);
      dhs_print("     VALUES OF ELEMENTS MAXSUB AND NCDA OF COMMON/SAFE/ :" + icol(dhs.MAXSUB, 6) + icol(dhs.NCDA, 6));
    }
    error_lines("ALSM03", code);
    // bad arguments are reported and end as a failure of the call
    dhs.IERR = code == -2 ? -1 : code;
  };
  const int file = std::abs(IFILE);
  if (file < 1 || file > dhs.NMDF || MDI < 1 || MDI > dhs.NCDA || IPMDI < 1) return fail(-2);
  const MatrixDirectory d = read_matrix_directory(MDI, IPMDI);
  if (dhs.IERR < 0) return fail(-1);
  if (d.IT < 2) return;
  if (check_matrix_directory(d) != 0) return fail(-3);
  const std::vector<long long> sizes = submatrix_sizes(d);
  if (address_table_words(d.IT, d.NRP, d.NCP) != static_cast<long long>(sizes.size()) + 2) return fail(-3);

  // Enough to undo a reservation: where the entry stands, counted from 1, the area given to it,
  // and the mark it held before.
  struct Reserved {
    int position, address, size, entry;
  };
  std::vector<Reserved> reserved;
  const auto release_all = [&] {
    dhs.IERR = 0;
    for (const Reserved& r : reserved) REMD03(file, r.address, r.size);
    dhs.IERR = 0;
    // the table keeps its marks, not addresses of areas given back
    for (const Reserved& r : reserved) {
      int p = d.IPMA + 1 + r.position;
      const std::int32_t w = r.entry;
      NCDW01(d.MA, p, 1, &w);
    }
  };
  std::array<std::int32_t, kAddressBuffer> buffer{};
  const int n = static_cast<int>(sizes.size());
  // Works in pieces of 300 entries: 700 are handled as 300, 300 and 100. Entry number first stands
  // at IPMA + 1 + first, after the two leading words.
  for (int first = 1; first <= n; first += kAddressBuffer) {
    const int count = std::min(kAddressBuffer, n - first + 1);
    int p = d.IPMA + 1 + first;
    NCDR01(d.MA, p, count, buffer.data());
    if (dhs.IERR < 0) return fail(-1);
    for (int k = 0; k < count; ++k) {
      // A zero block keeps its 0 and gets no room in the file.
      if (buffer[k] == 0) continue;
      const long long size = sizes[static_cast<std::size_t>(first - 1 + k)];
      int f = file;
      // A size beyond an int cannot be requested; address 0 sends it down the same path as a
      // failed reservation.
      const int address = size <= 2147483647LL ? IAMD03(f, static_cast<int>(size)) : 0;
      if (address < 1 || dhs.IERR < 0 || f != file) {
        // The table has one file number for its blocks, so an area granted in another file is of
        // no use and is given back before the earlier ones.
        if (address >= 1 && f != file) {
          dhs.IERR = 0;
          REMD03(f, address, static_cast<int>(size));
        }
        release_all();
        return fail(-4);
      }
      reserved.push_back({first + k, address, static_cast<int>(size), buffer[k]});
      buffer[k] = address;
    }
    // Set again, because the read moved p past the piece that is now written back.
    p = d.IPMA + 1 + first;
    NCDW01(d.MA, p, count, buffer.data());
    if (dhs.IERR < 0) return fail(-1);
  }
  int p = d.IPMA;
  const std::int32_t w = file;
  NCDW01(d.MA, p, 1, &w);
  if (dhs.IERR < 0) return fail(-1);
  if (dhs.IPSWAL >= 2) MDI_DUMP(MDI, IPMDI, 0);
  if (dhs.IPSWAL >= 1) dhs_print("     LEAVING ALSM03 : IFILE=" + icol(IFILE, 4));
}

// Reads kind, directory, partitions and address table from the stream in this order, then the
// submatrices. IARR and IP return the place of the new directory, which replaces the saved one. In
// dhs.IERR, -3 is a broken stream and -5 contents that make no sense, both counted by free_data as
// damage; -1 ends the load.
void LSPM04(int& IARR, int& IP, int& IFILE) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWSA >= 3) dhs_print("     ENTERING LSPM04 : IFILE =" + icol(IFILE, 4));
  const auto leave = [&] {
    if (dhs.IPSWSA >= 3) dhs_print("     LEAVING LSPM04 : IARR =" + icol(IARR, 4) + " IP =" + icol(IP, 8));
  };
  const auto fail = [&](int code) {
    dhs.IERR = code;
    error_lines("LSPM04", code);
    leave();
  };
  // a stream that broke is the record's fault; anything else fails the load
  const auto load_failure = [&](int code) { fail(code == -3 || code == -4 ? -3 : -1); };
  const auto reserve = [&](int ia, long long nw, int& at) {
    // Tested before the cast, so a count too large for an int cannot turn into a small or negative
    // request.
    if (nw < 0 || nw > 2147483647LL) return false;
    at = IACD03(ia, static_cast<int>(nw));
    return dhs.IERR >= 0;
  };
  int ktyp = 0;
  if (const int rc = load_stream_word(ktyp); rc < 0) return load_failure(rc);
  // Kind 10 is followed by the data of the submatrices; kind 20 ends after the directory and, for
  // partitioned types, the address table.
  if (ktyp != 10 && ktyp != 20) return fail(-5);
  IARR = CD_SUPERMATRIX_DIRECTORIES;
  int at = 0;
  if (!reserve(IARR, 3, IP)) return fail(-1);
  if (const int rc = load_stream_to_cd(3, IARR, IP); rc < 0) return load_failure(rc);
  const int IT = read_cd_word(IARR, IP + 2);
  if (dhs.IERR < 0) return fail(-1);
  if (IT < 2) return leave();
  // The directory is reserved piece by piece as its length becomes known, yet read as one run of
  // words. A piece that does not follow directly would split it.
  if (!reserve(IARR, 4, at) || at != IP + 3) return fail(-1);
  if (const int rc = load_stream_to_cd(4, IARR, at); rc < 0) return load_failure(rc);
  std::array<std::int32_t, 4> w{};
  int p = IP + 3;
  NCDR01(IARR, p, 4, w.data());
  if (dhs.IERR < 0) return fail(-1);
  const int MA = w[0], NRP = w[2], NCP = w[3];
  (void)MA;

  if (IT == MATRIX_FULL) {
    p = IP + 3;
    // Without data, just the file number is replaced; the address stays as it was saved.
    if (ktyp == 20) {
      SCDW00(IARR, p, IFILE);
      if (dhs.IERR < 0) return fail(-1);
      return leave();
    }
    const long long words = static_cast<long long>(NRP) * NCP;
    if (w[0] < 1 || w[0] > dhs.NMDF || NRP < 1 || NCP < 1 || words > 2147483647LL) return fail(-5);
    // The data of a full matrix go back to the file named in the saved directory, not to the
    // caller's, and IFILE returns the file used.
    IFILE = w[0];
    int f = IFILE;
    int address = IAMD03(f, static_cast<int>(words));
    if (dhs.IERR < 0 || address < 1) return fail(-1);
    IFILE = f;
    // The first call moves p on, so the second writes the new address into the word after the file
    // number.
    SCDW00(IARR, p, IFILE);
    SCDW00(IARR, p, address);
    if (dhs.IERR < 0) return fail(-1);
    LOAD04(static_cast<int>(words), IFILE, address, {}, 2);
    if (dhs.IERR < 0) return load_failure(dhs.IERR);
    return leave();
  }
  if (!is_partitioned(IT) || NRP < 1 || NRP > kMaxPartitions) return fail(-5);
  if (!reserve(IARR, NRP + 1LL, at) || at != IP + 7) return fail(-1);
  if (const int rc = load_stream_to_cd(NRP + 1, IARR, at); rc < 0) return load_failure(rc);
  if (IT >= 5) {
    if (NCP < 1 || NCP > kMaxPartitions) return fail(-5);
    if (!reserve(IARR, NCP + 1LL, at)) return fail(-1);
    if (const int rc = load_stream_to_cd(NCP + 1, IARR, at); rc < 0) return load_failure(rc);
  }
  const long long table_words = address_table_words(IT, NRP, NCP);
  if (table_words > 2147483647LL) return fail(-5);
  int table = 0;
  if (!reserve(CD_SUPERMATRIX_TABLES, table_words, table)) return fail(-1);
  if (const int rc = load_stream_to_cd(static_cast<int>(table_words), CD_SUPERMATRIX_TABLES, table); rc < 0) {
    return load_failure(rc);
  }
  p = IP + 3;
  // The loaded words still name the old place of the address table. They are replaced before
  // ALSM03 follows them, and so is the file number at the head of the table.
  SCDW00(IARR, p, CD_SUPERMATRIX_TABLES);
  SCDW00(IARR, p, table);
  p = table;
  SCDW00(CD_SUPERMATRIX_TABLES, p, IFILE);
  SCDW00(CD_SUPERMATRIX_TABLES, p, 0);
  if (dhs.IERR < 0) return fail(-1);
  if (ktyp == 20) return leave();

  ALSM03(IARR, IP, IFILE);
  // A directory that ALSM03 rejects came from the record, so it counts as damage; a failed
  // reservation ends the load.
  if (dhs.IERR < 0) return fail(dhs.IERR == -3 ? -5 : -1);
  const MatrixDirectory d = read_matrix_directory(IARR, IP);
  const std::vector<long long> sizes = submatrix_sizes(d);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    int address = read_cd_word(CD_SUPERMATRIX_TABLES, table + 2 + static_cast<int>(k));
    if (dhs.IERR < 0) return fail(-1);
    // Blocks without an address have no data in the stream either; loading for them would shift
    // the blocks that follow.
    if (address <= 0) continue;
    LOAD04(static_cast<int>(sizes[k]), std::abs(IFILE), address, {}, 2);
    if (dhs.IERR < 0) return load_failure(dhs.IERR);
  }
  leave();
}

// Loads a table of triples, each followed in the stream by its own data. ISTYP 1 puts the data
// into CD-arrays, 2 into database files. IPA and NWA return the place and length of the new table,
// whose triples hold the new addresses.
void LCMD09(int IA, int ISTYP, int& IPA, int& NWA, int IFLAG) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWSA >= 3) {
    dhs_print(" ENTERING LCMD09");
    dhs_print(" IA,ISTYP,IFLAG  =" + icol(IA, 6) + icol(ISTYP, 6) + icol(IFLAG, 6));
  }
  const auto fail = [](int code) { table_failure("LCMD09", code); };
  const auto load_failure = [](int code) { table_load_failure("LCMD09", code); };
  if (IA < 1 || (ISTYP != 1 && ISTYP != 2)) {
    fail(-2);
    dhs_print("     INPUT ARGUMENT IN ERROR");
    dhs_print("     IA    =" + icol(IA, 6));
    dhs_print("     ISTYP =" + icol(ISTYP, 6));
    return;
  }
  if (const int rc = load_stream_word(NWA); rc < 0) return load_failure(rc);
  // a count from the file that no table can have: the record is damaged
  if (NWA < 0) return load_failure(-3);
  IPA = IACD03(IA, NWA);
  if (dhs.IERR < 0) return fail(-1);
  int out = IPA;
  // Takes whole triples: with NWA = 7 there are two, and the seventh word is not filled.
  for (int k = 1; k + 2 <= NWA; k += 3) {
    std::array<int, 3> t{};
    for (int& v : t) {
      if (const int rc = load_stream_word(v); rc < 0) return load_failure(rc);
    }
    int target = t[0];
    const int length = t[1];
    // Target 0 marks an empty triple and must have length 0; a length without a target has nowhere
    // to go.
    if (length < 0 || (target == 0 && length != 0)) return load_failure(-3);
    // an array or file the database does not have: the table is damaged
    const int targets = ISTYP == 1 ? dhs.NCDA : dhs.NMDF;
    if (!(ISTYP == 2 && IFLAG < 0) && (target < 0 || target > targets)) return load_failure(-3);
    int address = 0;
    // For database files in the minus modes the triple is kept without its data: the address is
    // the saved one, and mode -3 moves the file up by four, from 2 to 6, in step with ADDF04.
    const bool stored = ISTYP == 2 && IFLAG < 0;
    if (target != 0 && length != 0) {
      if (ISTYP == 1) {
        address = IACD03(target, length);
      } else if (stored) {
        address = t[2];
        if (IFLAG == -3) target += 4;
      } else {
        address = IAMD03(target, length);
      }
      if (dhs.IERR < 0) return fail(-1);
    }
    // The stream gives target, length, address, but the table holds target, address, length. out
    // moves on with each call.
    SCDW00(IA, out, target);
    SCDW00(IA, out, address);
    SCDW00(IA, out, length);
    if (dhs.IERR < 0) return fail(-1);
    if (length != 0 && !stored) {
      int ip = address;
      LOAD04(length, target, ip, {}, ISTYP);
      if (dhs.IERR < 0) return load_failure(dhs.IERR);
    }
  }
  if (dhs.IPSWSA >= 3) {
    dhs_print(" LEAVING  LCMD09");
    dhs_print(" IPA,NWA   =" + icol(IPA, 8) + icol(NWA, 8));
  }
}

// Gives back the submatrices, then the address table, and the directory last, so that a failure on
// the way still leaves a directory for the dump. Sizes and addresses are read into local copies
// before the first release.
void RESM03(int MDI, int IPMDI) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWAL >= 1) dhs_print("     RELEASE OF MATRIX WITH POINTER TO MDI =" + icol(IPMDI, 8));
  const auto fail = [&](int code) {
    dhs.IERR = code;
    error_lines("RESM03", code);
    dhs_print("     ENTERING RESM03 : MDI=" + icol(MDI, 4) + " IPMDI=" + icol(IPMDI, 8));
    if (code != -2) {
      // The flag is put aside during the dump, which would otherwise refuse to print, and then
      // restored for the caller.
      const int keep = dhs.IERR;
      dhs.IERR = 0;
      MDI_DUMP(MDI, IPMDI, 0);
      dhs.IERR = keep;
    }
  };
  // a release that was not booked only warns
  const auto release_status = [&] {
    // A positive flag is turned into a warning and cleared, so the release goes on with the next
    // area; a negative one stops it.
    if (dhs.IERR > 0) {
      const int status = dhs.IERR;
      dhs.IERR = 0;
      dhs_print("");
      dhs_print(" *** WARNING FROM RESM03 ***");
      dhs_print("     STATUS FLAG =" + icol(status, 3));
      dhs_print("     DUMP OF MDI OF THE SUPERMATRIX IS ATTEMPTED");
      MDI_DUMP(MDI, IPMDI, 0);
    }
    return dhs.IERR >= 0;
  };
  if (MDI < 1 || MDI > dhs.NCDA || IPMDI < 1) return fail(-2);
  const MatrixDirectory d = read_matrix_directory(MDI, IPMDI);
  if (dhs.IERR < 0) return fail(-1);
  if (d.IT == MATRIX_FULL) {
    const long long words = static_cast<long long>(d.NRP) * d.NCP;
    if (d.MA < 1 || d.MA > dhs.NMDF || d.NRP < 1 || d.NCP < 1 || words > 2147483647LL) return fail(-3);
    REMD03(d.MA, d.IPMA, static_cast<int>(words));
    if (!release_status()) return fail(-1);
    RECD03(MDI, IPMDI, 7);
  } else if (d.IT < 2) {
    RECD03(MDI, IPMDI, 3);
  } else {
    if (check_matrix_directory(d) != 0) return fail(-3);
    const std::vector<long long> sizes = submatrix_sizes(d);
    const std::vector<int> table = read_address_table(d, sizes.size());
    if (dhs.IERR < 0) return fail(-1);
    const int file = std::abs(table[0]);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      // Entries of 0 or below own no area. The file number is therefore tested just when there is
      // something to release in it.
      if (table[k + 2] <= 0) continue;
      if (file < 1 || file > dhs.NMDF) return fail(-3);
      REMD03(file, table[k + 2], static_cast<int>(sizes[k]));
      if (!release_status()) return fail(-1);
    }
    RECD03(d.MA, d.IPMA, static_cast<int>(table.size()));
    if (!release_status()) return fail(-1);
    // The seven leading words and the partitions: for type 5 with NRP = 2 and NCP = 3 this is 7 +
    // 3 + 4 = 14. It must equal what LSPM04 reserved, or words would be lost or taken from a
    // neighbour.
    RECD03(MDI, IPMDI, 7 + d.NRP + 1 + (d.IT == 5 ? d.NCP + 1 : 0));
  }
  if (!release_status()) return fail(-1);
  if (dhs.IPSWAL >= 1) dhs_print("     LEAVING RESM03");
}

// Receives the three parameters of the control data when LMAC04 runs in mode -4.
SaveControlState save_control;

namespace {
constexpr int kFileRowLength = 19;       // words of a row of the DHS file table
constexpr int kCdEntryWidth = 4;         // words of a CD-array descriptor
constexpr int kLayoutWords = 7;          // three parameters and four layout values
constexpr int kMaxMdFiles = 25;
}  // namespace

// Loads control data: a counted block with a column for the database files and seven further
// words, then a counted run of CD words. Mode -4 puts them into the running tables; other modes
// keep just the CD words, in array 8.
void LMAC04(int IFLAG) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWSA >= 3) {
    dhs_print(" ENTERING LMAC04");
    dhs_print(" IFLAG  =" + icol(IFLAG, 6));
  }
  const auto fail = [](int code) { table_failure("LMAC04", code); };
  const auto load_failure = [](int code) { table_load_failure("LMAC04", code); };
  int n = 0;
  if (const int rc = load_stream_word(n); rc < 0) return load_failure(rc);
  // the control data hold a column of at most 25 database files and seven words: a longer
  // count cannot be theirs
  std::array<std::int32_t, kMaxMdFiles + kLayoutWords> saved{};
  // The count must lie between 7 and 32, since the block is read into a fixed array of that
  // length.
  if (n < kLayoutWords || n > static_cast<int>(saved.size())) return load_failure(-3);
  int ip = 0;
  LOAD04(n, 0, ip, std::span<std::int32_t>(saved.data(), static_cast<std::size_t>(n)), 0);
  if (dhs.IERR < 0) return load_failure(dhs.IERR);
  int nwmac = 0;
  if (IFLAG == -4) {
    // the saved column of the file table: the allocation-unit code of every database file
    const int column = std::min(n - kLayoutWords, dhs.NMDF);
    for (int f = 1; f <= column; ++f) W(kFileRowLength * f + CB_NIPREA) = saved[static_cast<std::size_t>(f - 1)];
    std::copy_n(saved.data() + n - kLayoutWords, 3, save_control.parameters.begin());
    const int* layout = saved.data() + n - 4;
    const std::array<int, 4> running = {kFileRowLength, kCdEntryWidth, dhs.NMDF, dhs.NCDA};
    for (int k = 0; k < 4; ++k) {
      if (layout[k] == running[static_cast<std::size_t>(k)]) continue;
      // The code tells which layout value differs: -13 for the first up to -10 for the fourth.
      // These lie below free_data's limit of -3, so a mismatch ends the load and does not count as
      // a damaged record.
      fail(-13 + k);
      dhs_print(" *** ERROR IN DATA FROM SAVE FILE ***");
      std::string a, b;
      for (int j = 0; j < 4; ++j) {
        a += icol(layout[j], 10);
        b += icol(running[static_cast<std::size_t>(j)], 10);
      }
      dhs_print(a);
      dhs_print(b);
      return;
    }
    if (const int rc = load_stream_word(nwmac); rc < 0) return load_failure(rc);
    if (nwmac < 0) return load_failure(-3);
    // the allocation pointers of the running program's CD-arrays stay as they are
    std::vector<std::int32_t> own(static_cast<std::size_t>(dhs.NCDA));
    // The load below writes array 10 from word 1 on and would cover these NCDA words, so they are
    // read first and put back afterwards. With NMDF = 4 they begin at word 51.
    const int own_at = dhs.NMDF * 10 + 11;
    int p = own_at;
    if (!own.empty()) NCDR01(10, p, dhs.NCDA, own.data());
    if (dhs.IERR < 0) return fail(-1);
    ip = 1;
    LOAD04(nwmac, 10, ip, {}, 1);
    if (dhs.IERR < 0) return load_failure(dhs.IERR);
    p = own_at;
    if (!own.empty()) NCDW01(10, p, dhs.NCDA, own.data());
    if (dhs.IERR < 0) return fail(-1);
    if (dhs.IPSWSA >= 7) dhs_print(" LMAC04: NWMAC OG IARR" + icol(nwmac, 8) + icol(10, 4));
  } else {
    if (const int rc = load_stream_word(nwmac); rc < 0) return load_failure(rc);
    if (nwmac < 0) return load_failure(-3);
    // reserved, so that the next reservation in the array does not overwrite them
    ip = IACD03(8, nwmac);
    if (dhs.IERR < 0) return fail(-1);
    LOAD04(nwmac, 8, ip, {}, 1);
    if (dhs.IERR < 0) return load_failure(dhs.IERR);
  }
  if (dhs.IPSWSA >= 3) {
    dhs_print(" LEAVING  LMAC04");
    dhs_print(" NWMAC   =" + icol(nwmac, 8));
  }
}

}  // namespace kelvo::database
