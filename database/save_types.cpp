// Element-type records of a save file: LTYP04 walks the record's mask, LSES09 loads the
// superelement part, LIAS09 its entry in the table of superelements and trans-elements, PIAS05
// lists that table.
#include "database/save_types.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/save_file.hpp"
#include "database/save_matrix.hpp"

namespace kelvo::database {

// Turns the control mask of a save-file record, and the data words behind it, into a directory
// entry, a data block and the CD-array areas both point to. Each code reads the stream strictly in
// turn, so a length, flag or matrix read out of place shifts all that follows, and the first
// failure ends the record. A type needs its directory entry and block before codes that fill them:
// codes 2 and 3 before 4, and a block before any code above 100. Helpers return small negative
// record codes; LTYP04 puts the final one into dhs.IERR. The counters in save_types and the
// parameters in save_control outlive a record.
SaveTypeState save_types;

// Width in words of one directory entry. It is the saved parameter itself, by reference, so a
// later restart load changes the layout all address computations here assume.
int& type_entry_words() { return save_control.parameters[0]; }
// A reference too, because type_entry raises the value when it extends the directory.
int& highest_element_type() { return save_control.parameters[1]; }
// An entry has at least seven words, since indices 0 to 6 are used in any case: a saved 5 gives 7,
// a saved 9 stays 9. Only a width above 7 has the extra pointer at index 7.
int mars_entry_words() { return std::max(save_control.parameters[2], 7); }

namespace {
using detail::icol;
constexpr int kRetrackBlock = 250;   // data block of a type created for its retrack data
constexpr int kFullBlock = 50;
// Head of a block whose directory entry does not start with a positive word; its second and third
// words count the plain words and the triples that follow.
constexpr int kHeadWords = 4;
constexpr int kCdData = 13;
// Words of the block, counted from 1, with the address and length of the type's list of places in
// CD-array 33.
constexpr int kRetrackAddress = 33, kRetrackLength = 34;
constexpr int CD_MARS = 38, CD_MARS_LISTS = 39, CD_LOAD_CASES = 40, CD_MARS_EXTRA = 61, CD_MARS_OF_TYPE = 33;
constexpr int kSuperelementWords = 50;   // words 51 to 100 of the block: superelement addresses
// Words 36 to 48 of the block hold the lengths the superelement arrays must have, in this order
// (for array 85 the count of its pairs).
constexpr std::array<int, 13> kSuperelementArrays = {53, 54, 55, 57, 60, 61, 67, 69, 76, 77, 82, 84, 85};
// The length for an array is in word 36 plus its index in the list above: array 57 has index 3 and
// is checked against word 39, array 85 against word 48.
constexpr int kLengthWord = 36;

// Writes one word. ip is a copy, so callers may pass an expression such as block + 32. A failure
// shows only in dhs.IERR, which callers test after a group of writes.
void put_word(int ia, int ip, int value) {
  const std::int32_t w = value;
  NCDW01(ia, ip, 1, &w);
}

// Clears nw words of CD-array ia from ip on.
void clear_words(int ia, int ip, int nw) {
  // The max keeps a negative nw from turning into a huge unsigned size; for nw of 0 or less
  // nothing is written.
  const std::vector<std::int32_t> zeros(static_cast<std::size_t>(std::max(nw, 0)), 0);
  if (nw > 0) NCDW01(ia, ip, nw, zeros.data());
}

// Words of v in columns of `width`, `per` a line, after head (continuation lines indented).
void word_lines(const std::string& head, const std::vector<int>& v, int width, int per) {
  std::string line = head;
  // The line is broken before a word, not after it, so ten words at ten a line stay on one line
  // and eleven take two. An empty v prints the head alone.
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (k > 0 && k % static_cast<std::size_t>(per) == 0) {
      dhs_print(line);
      line = std::string(head.size(), ' ');
    }
    line += icol(v[k], width);
  }
  dhs_print(line);
}

// A stream code of LOAD04 as the record's code: a non-data block -2, out of sequence -3.
int stream_code(int rc) { return rc == -3 ? -2 : (rc == -4 ? -3 : -1); }

// Start of the directory entry of type ielt, created (cleared) when ielt is above the highest
// type loaded; 0 when the directory cannot hold it.
int type_entry(int ielt) {
  const int nwetd = type_entry_words();
  int& high = highest_element_type();
  if (ielt < 1 || nwetd < 1) return 0;
  // Entries lie side by side from word 1, so with 10 words an entry type 3 starts at word 21. The
  // product is formed in 64 bits so that the limit can be tested before narrowing.
  const long long start = static_cast<long long>(ielt - 1) * nwetd + 1;
  if (start + nwetd - 1 > 2147483647LL) return 0;
  // The gap up to ielt is taken in one area: with type 5 the highest, 10 words an entry and ielt
  // 8, 30 words are reserved, and types 6 and 7 get cleared entries that read as having no block.
  if (ielt > high) {
    const long long more = static_cast<long long>(ielt - high) * nwetd;
    if (more > 2147483647LL) return 0;
    const int at = IACD03(CD_TYPE_DIRECTORY, static_cast<int>(more));
    if (dhs.IERR < 0) return 0;
    // Entry addresses are computed from the type number and never stored, so the new area must
    // join the old one exactly (word 51 in that example).
    if (at != high * nwetd + 1) return 0;
    clear_words(CD_TYPE_DIRECTORY, at, static_cast<int>(more));
    if (dhs.IERR < 0) return 0;
    // Raised only once the new entries are cleared, so that no lookup reaches words not yet set.
    high = ielt;
  }
  return static_cast<int>(start);
}

// Address of the data block of type ielt, 0 when it has none.
int type_block(int ielt) {
  if (ielt < 1 || ielt > highest_element_type() || type_entry_words() < 2) return 0;
  // The last word of an entry is the block address and the one before it the block size: for type
  // 3 with 10 words, words 30 and 29.
  const int at = read_cd_word(CD_TYPE_DIRECTORY, (ielt - 1) * type_entry_words() + type_entry_words());
  return dhs.IERR < 0 ? 0 : at;
}

// Size of the data block of type ielt, 0 without a block. type_block does the range checks first,
// so the index below is valid.
int block_size(int ielt) {
  if (type_block(ielt) < 1) return 0;
  return read_cd_word(CD_TYPE_DIRECTORY, (ielt - 1) * type_entry_words() + type_entry_words() - 1);
}

// The loader of one element-type record.
struct TypeLoader {
  // IELT is the record's element number; a negative one means the data belong to a subelement of
  // type -IELT. IAF is the CD-array that takes the areas of the triples, IFILE the database file
  // handed on for submatrices, and an IFLAG below 0 keeps older MARS arrays beside new ones of the
  // same identification.
  int IELT, IAF, IFILE, IFLAG;
  // Stays 0 until a code sets it, and meanwhile the later codes fall back on IELT. With a negative
  // IELT that fallback fails, so code 1 has to come first and name the subelement.
  int ielt = 0;        // the element number the data are loaded for
  int position = 0;    // position in the mask of the code being loaded

  void entry_lines() const {
    dhs_print("     ENTERING LTYP04 : IELT =" + icol(IELT, 6) + " IAF =" + icol(IAF, 6) + " IFILE =" + icol(IFILE, 6) +
              " IFLAG =" + icol(IFLAG, 6));
    std::vector<int> mask(save_reader.control.begin(), save_reader.control.begin() + save_reader.NWC);
    word_lines("     MASK =", mask, 10, 10);
  }

  int fail(int code) {
    dhs.IERR = code;
    dhs_error_report("LTYP04", code);
    entry_lines();
    dhs_print("     ERROR OCCURRING WHEN IMASK =" + icol(position, 4));
    if (IELT < 0) {
      dhs_print("     LOADING OF ELEMENT TYPE NO." + icol(ielt, 6) + " BEING SUBELEMENT OF ELEMENT TYPE NO." +
                icol(-IELT, 6));
    }
    return code;
  }

  // One supermatrix of the stream; its directory pointer, or 0 with the record's code set.
  int matrix(int& code) {
    // LSPM04 may return another file for a full matrix, so it gets a copy and the loader's IFILE
    // stays valid for the next matrix.
    int iarr = 0, ip = 0, file = IFILE;
    LSPM04(iarr, ip, file);
    if (dhs.IERR < 0) {
      const int rc = dhs.IERR;
      // The failure travels on in code, so callers test code and not the pointer. Of the codes of
      // LSPM04, -3 is kept, -5 becomes -4 and the rest become -1.
      dhs.IERR = 0;
      code = rc == -3 ? -3 : (rc == -5 ? -4 : -1);
      return 0;
    }
    return ip;
  }

  // A flag word and, when it is positive, a supermatrix whose pointer goes to word ip of ia.
  int flagged_matrix(int ia, int ip) {
    int flag = 0;
    if (const int rc = load_stream_word(flag); rc < 0) return stream_code(rc);
    if (flag < 0) return -6;
    // Word ip is left alone; the callers cleared the entry or block beforehand, so it stays 0 and
    // stands for no matrix.
    if (flag == 0) return 0;
    int code = 0;
    const int pointer = matrix(code);
    if (code < 0) return code;
    put_word(ia, ip, pointer);
    return dhs.IERR < 0 ? -1 : 0;
  }

  // A length word and, when it is not negative, that many words reserved in CD-array ia and
  // loaded there; address: the area.
  int array(int ia, int& address, int& length) {
    if (const int rc = load_stream_word(length); rc < 0) return stream_code(rc);
    if (length < 0) return -7;
    // The area is asked for even with length 0, so address is what IACD03 returns and a zero
    // length is a valid, empty array.
    address = IACD03(ia, length);
    if (dhs.IERR < 0) return -1;
    if (length > 0) {
      if (const int rc = load_stream_to_cd(length, ia, address); rc < 0) return stream_code(rc);
    }
    return 0;
  }

  // Code 1. Reads the element number, a check word of 1, the entry width, five head words, the
  // flagged matrices of the entry, its last two words, and then the block. Returns 1 when the
  // element number is 0, which LTYP04 takes as a normal end of the record.
  int directory_and_block() {
    int number = 0, check = 0, length = 0;
    if (const int rc = load_stream_word(number); rc < 0) return stream_code(rc);
    if (number < 0) return -6;
    if (number == 0) return 1;   // no data of this type: the record ends here
    // Only a positive IELT must match the stream; for a subelement the number in the stream
    // decides.
    if (IELT > 0 && number != IELT) return -8;
    ielt = number;
    if (const int rc = load_stream_word(check); rc < 0) return stream_code(rc);
    if (check != 1) return -8;
    if (const int rc = load_stream_word(length); rc < 0) return stream_code(rc);
    const int nwetd = type_entry_words();
    if (length != nwetd) return -9;
    if (nwetd < 7) return -7;   // five head words, the block's size and address
    const int entry = type_entry(ielt);
    if (entry < 1) return dhs.IERR < 0 ? -1 : -7;
    // type_entry clears only entries it creates, so a type loaded again needs this to start
    // without old pointers.
    clear_words(CD_TYPE_DIRECTORY, entry, nwetd);
    if (dhs.IERR < 0) return -1;
    if (const int rc = load_stream_to_cd(5, CD_TYPE_DIRECTORY, entry); rc < 0) return stream_code(rc);
    // With 10 words an entry, words 6, 7 and 8 each have a flag in the stream; words 9 and 10 are
    // the size and address read after the loop.
    for (int w = 6; w <= nwetd - 2; ++w) {
      if (const int rc = flagged_matrix(CD_TYPE_DIRECTORY, entry + w - 1); rc < 0) return rc;
    }
    // The saved block address has to be read to stay in step with the stream, but it belongs to
    // the saved run and is replaced below by the address of the new block.
    if (const int rc = load_stream_to_cd(2, CD_TYPE_DIRECTORY, entry + nwetd - 2); rc < 0) return stream_code(rc);
    const int first = read_cd_word(CD_TYPE_DIRECTORY, entry);
    const int size = read_cd_word(CD_TYPE_DIRECTORY, entry + nwetd - 2);
    if (dhs.IERR < 0) return -1;
    if (size < (first > 0 ? kFullBlock : kHeadWords)) return -7;
    const int block = IACD03(CD_TYPE_DATA, size);
    if (dhs.IERR < 0) return -1;
    clear_words(CD_TYPE_DATA, block, size);
    put_word(CD_TYPE_DIRECTORY, entry + nwetd - 1, block);
    if (dhs.IERR < 0) return -1;
    // Count of block words filled before the flagged matrices begin, which is 50 for a block with
    // a positive first entry word and is recomputed in the other case.
    int used = kFullBlock;
    if (first < 1) {
      if (const int rc = load_stream_to_cd(kHeadWords, CD_TYPE_DATA, block); rc < 0) return stream_code(rc);
      const long long extra = read_cd_word(CD_TYPE_DATA, block + 1);
      const long long triples = read_cd_word(CD_TYPE_DATA, block + 2);
      if (dhs.IERR < 0) return -1;
      // Head, plain words and triples must fit the block. With 2 plain words and 3 triples, 4 + 2
      // + 9 = 15 words are used and flagged matrices start at word 16. The 64-bit counts keep the
      // sum from overflowing before the test.
      if (extra < 0 || triples < 0 || kHeadWords + extra + 3 * triples > size) return -7;
      if (extra > 0) {
        const int rc = load_stream_to_cd(static_cast<int>(extra), CD_TYPE_DATA, block + kHeadWords);
        if (rc < 0) return stream_code(rc);
      }
      if (triples > 0 && (IAF < 1 || IAF > dhs.NCDA)) return -7;
      int at = block + kHeadWords + static_cast<int>(extra);
      for (long long t = 0; t < triples; ++t) {
        int address = 0, length = 0;
        if (const int rc = array(IAF, address, length); rc < 0) return rc;
        const std::int32_t triple[3] = {IAF, address, length};
        // The triple gets the address taken in this run. Nothing else in the loop changes at, so
        // the step to the next triple rests on this call.
        NCDW01(CD_TYPE_DATA, at, 3, triple);
        if (dhs.IERR < 0) return -1;
      }
      used = kHeadWords + static_cast<int>(extra + 3 * triples);
    } else {
      if (const int rc = load_stream_to_cd(kFullBlock, CD_TYPE_DATA, block); rc < 0) return stream_code(rc);
    }
    for (int w = used + 1; w <= size; ++w) {
      if (const int rc = flagged_matrix(CD_TYPE_DATA, block + w - 1); rc < 0) return rc;
    }
    if (first > 0) return data_arrays(block);
    return 0;
  }

  // The type's data arrays of CD-arrays 13 to 30, present as the area in CD-array 13 says.
  int data_arrays(int block) {
    int area = 0, length = 0;
    // Index 0 is unused so that k is the word number. Words beyond a short area stay 0, which
    // makes the arrays that depend on them count as absent.
    std::vector<int> head(20, 0);   // words 1 to 19 of the area in CD-array 13
    const auto w = [&](int k) { return head[static_cast<std::size_t>(k)]; };
    const auto load = [&](int ia) {
      int address = 0, n = 0;
      if (const int rc = array(ia, address, n); rc < 0) return rc;
      // The address of array ia goes to block word ia, so that of array 13 is in word 13.
      put_word(CD_TYPE_DATA, block + ia - 1, address);
      if (dhs.IERR < 0) return -1;
      if (ia == kCdData) {
        area = address;
        length = n;
      }
      return 0;
    };
    // Array 13 must come first, because its words decide which of the others are in the stream at
    // all.
    if (const int rc = load(kCdData); rc < 0) return rc;
    for (int k = 1; k <= std::min(length, 19); ++k) head[static_cast<std::size_t>(k)] = read_cd_word(kCdData, area + k - 1);
    if (dhs.IERR < 0) return -1;
    // Arrays 29 and 30 share word 8: a value of 1 means only 29, 2 or -2 only 30, and 3 both.
    const auto present = [&](int ia) {
      switch (ia) {
        case 18: return w(2) > 0;
        case 19: return w(3) > 0;
        case 20: return w(4) > 0;
        case 28: return w(4) > 0 && w(7) > 0;
        case 29: return w(8) > 0 && w(8) != 2;
        case 30: return std::abs(w(8)) > 1;
        case 26: return w(16) > 0;
        case 27: return static_cast<long long>(w(17)) + w(18) + w(19) > 0;
        default: return ia <= 17 || w(9) > 0;   // 14 to 17 always, 21 to 25 with word 9
      }
    };
    // This is the order of the stream, with 28 to 30 ahead of 21 to 25, and must not be sorted. An
    // absent array has not even a length word, so it is skipped without reading.
    for (int ia : {14, 15, 16, 17, 18, 19, 20, 28, 29, 30, 21, 22, 23, 24, 25, 26, 27}) {
      if (!present(ia)) continue;
      if (const int rc = load(ia); rc < 0) return rc;
    }
    return 0;
  }

  // Codes 2 and 3: the retrack allocation of CD-arrays 33, 32, 34 and 35.
  int retrack_allocation(int code) {
    // A negative IELT does not say which subelement is meant, so the number must have come from an
    // earlier code.
    if (IELT < 1 && ielt < 1) return -7;
    const int target = ielt > 0 ? ielt : IELT;
    // A type not loaded before gets an entry and a cleared block holding nothing but the list
    // address and length set further down. type_entry has raised the highest type by then, so
    // type_block finds the new block.
    if (target > highest_element_type()) {
      const int nwetd = type_entry_words();
      if (nwetd < 2) return -7;
      dhs_print("     ALLOCATING MPLCD FOR IELT:" + icol(target, 6) + " NELT:" + icol(highest_element_type(), 6) +
                " ICODE" + icol(code, 6));
      const int entry = type_entry(target);
      if (entry < 1) return dhs.IERR < 0 ? -1 : -7;
      const int block = IACD03(CD_TYPE_DATA, kRetrackBlock);
      if (dhs.IERR < 0) return -1;
      clear_words(CD_TYPE_DATA, block, kRetrackBlock);
      put_word(CD_TYPE_DIRECTORY, entry + nwetd - 2, kRetrackBlock);
      put_word(CD_TYPE_DIRECTORY, entry + nwetd - 1, block);
      if (dhs.IERR < 0) return -1;
    }
    ielt = target;
    const int block = type_block(ielt);
    if (block < 1 || block_size(ielt) < kRetrackLength) return -7;
    int address = 0, length = 0;
    // The block has a single address and length for all four arrays, so each must come out at the
    // address and length of array 33, which is loaded first and sets the measure.
    for (int ia : {33, 32, 34, 35}) {
      int at = 0, n = 0;
      if (const int rc = array(ia, at, n); rc < 0) return rc;
      if (ia == 33) {
        address = at;
        length = n;
      } else if (at != address || n != length) {
        return -7;
      }
    }
    put_word(CD_TYPE_DATA, block + kRetrackAddress - 1, address);
    put_word(CD_TYPE_DATA, block + kRetrackLength - 1, length);
    return dhs.IERR < 0 ? -1 : 0;
  }

  // Code 4: the MARS arrays of the type; mask: the code's control words.
  int retrack_data(const std::vector<int>& mask) {
    const int nmars = mask[1];
    int repeat = 0;
    if (const int rc = load_stream_word(repeat); rc < 0) return stream_code(rc);
    // The count is in the mask and again in the stream; a difference means the two are out of
    // step, so nothing is loaded.
    if (repeat != nmars) return -8;
    const int target = ielt > 0 ? ielt : IELT;
    const int block = type_block(target);
    if (block < 1 || block_size(target) < kRetrackLength) return -7;
    ielt = target;
    const int list = read_cd_word(CD_TYPE_DATA, block + kRetrackAddress - 1);
    const int places = read_cd_word(CD_TYPE_DATA, block + kRetrackLength - 1);
    if (dhs.IERR < 0) return -1;
    if (list < 1) return -7;
    const int width = mars_entry_words();
    for (int m = 1; m <= nmars; ++m) {
      int count = 0;
      if (const int rc = load_stream_word(count); rc < 0) return stream_code(rc);
      // The first three words of an entry (element number, list address, list length) are made in
      // this run, so the stream has three fewer: four words for a width of 7.
      if (count != width - 3) return -8;
      std::vector<std::int32_t> e(static_cast<std::size_t>(width), 0);
      e[0] = ielt;
      int ip = 0;
      LOAD04(count, 0, ip, std::span<std::int32_t>(e.data() + 3, static_cast<std::size_t>(count)), 0);
      if (dhs.IERR < 0) {
        const int rc = dhs.IERR;
        dhs.IERR = 0;
        return stream_code(rc);
      }
      // an array of the same identification: released, or kept beside the new one when merging
      std::vector<std::int32_t> own(static_cast<std::size_t>(std::max(places, 0)));
      int p = list;
      if (places > 0) NCDR01(CD_MARS_OF_TYPE, p, places, own.data());
      if (dhs.IERR < 0) return -1;
      for (int k = 0; k < places; ++k) {
        if (own[static_cast<std::size_t>(k)] < 1) continue;
        std::array<std::int32_t, 7> old{};
        int q = own[static_cast<std::size_t>(k)];
        NCDR01(CD_MARS, q, 7, old.data());
        if (dhs.IERR < 0) return -1;
        // Element number and words 4 to 6 identify an array; the pointers in the entry play no
        // part in the comparison.
        if (old[0] != e[0] || old[3] != e[3] || old[4] != e[4] || old[5] != e[5]) continue;
        if (IFLAG < 0) {
          dhs_print("     MERGE RETRACK DATA FOR IELT=" + icol(ielt, 6) + " IMARS=" + icol(k + 1, 6) + " NMARS=" +
                    icol(nmars, 6) + " ID1=" + icol(e[3], 8) + " ID2=" + icol(e[4], 8) + " IPL=" + icol(e[5], 6));
          continue;
        }
        word_lines("     RELEASED DATA OF ELEMENT TYPE NO." + icol(ielt, 7) + " WITH MASK=", mask, 7, 6);
        dhs_print("     RELEASED MARS ARRAY NO. =" + icol(k + 1, 6) + " NMARS=" + icol(nmars, 6) + " ID1=" +
                  icol(old[3], 8) + " ID2=" + icol(old[4], 8) + " IPL=" + icol(old[5], 6) + " IPPMA=" + icol(old[6], 8));
        RMAR03(own[static_cast<std::size_t>(k)]);
        if (dhs.IERR < 0) return -1;
        // RMAR03 clears the place in the stored list; the local copy has to follow, or the search
        // below would not find the place that was just freed.
        own[static_cast<std::size_t>(k)] = 0;
      }
      const auto free_place = std::find(own.begin(), own.end(), 0);
      if (free_place == own.end()) return -7;   // the type's list has no place left
      // the next slot of the table
      const long long slot_at = static_cast<long long>(save_types.NMARS_TAKEN) * width + 1;
      if (slot_at > 2147483647LL - width) return -7;
      const int slot = IACD03(CD_MARS, width);
      if (dhs.IERR < 0) return -1;
      if (slot != slot_at) return -7;
      // Counted as soon as the area is taken, so that a failure later in this array does not put
      // the computed address of the next slot out of step.
      ++save_types.NMARS_TAKEN;
      int address = 0, length = 0;
      if (const int rc = array(CD_MARS_LISTS, address, length); rc < 0) return rc;
      e[1] = address;
      e[2] = length;
      int nm = 0;
      if (const int rc = load_stream_word(nm); rc < 0) return stream_code(rc);
      if (nm < 0) return -6;
      // The first word holds the number of matrices and the pointers follow; RMAR03 depends on
      // this layout to find and release them. With nm of 0 the area is the count alone.
      const int cases = IACD03(CD_LOAD_CASES, nm + 1);
      if (dhs.IERR < 0) return -1;
      put_word(CD_LOAD_CASES, cases, nm);
      for (int k = 1; k <= nm; ++k) {
        int code = 0;
        const int pointer = matrix(code);
        if (code < 0) return code;
        put_word(CD_LOAD_CASES, cases + k, pointer);
      }
      // Replaces the pointer that came from the save file, which has no meaning in this run; index
      // 7 is treated likewise below.
      e[6] = cases;
      if (width > 7) {
        int n61 = 0;
        if (const int rc = load_stream_word(n61); rc < 0) return stream_code(rc);
        if (n61 < 0) return -7;
        const int extra = IACD03(CD_MARS_EXTRA, n61 + 1);
        if (dhs.IERR < 0) return -1;
        put_word(CD_MARS_EXTRA, extra, n61);
        if (n61 > 0) {
          if (const int rc = load_stream_to_cd(n61, CD_MARS_EXTRA, extra + 1); rc < 0) return stream_code(rc);
        }
        e[7] = extra;
      }
      p = slot;
      NCDW01(CD_MARS, p, width, e.data());
      // list is the address of the first place, so if the third place is the first free one in a
      // list at word 101, the slot address goes to word 103.
      put_word(CD_MARS_OF_TYPE, list + static_cast<int>(free_place - own.begin()), slot);
      if (dhs.IERR < 0) return -1;
    }
    return 0;
  }

  // Codes 5 to 100: a supermatrix whose pointer goes to directory word d.
  int stored_matrix(int d) {
    const int target = ielt > 0 ? ielt : IELT;
    if (target < 1 || target > highest_element_type()) return -7;
    int ia = CD_TYPE_DIRECTORY, ip = 0;
    // A d up to 100 is a word of the directory entry, a larger one word d - 100 of the block. With
    // 10 words an entry, d = 7 for type 3 is directory word 27, while d = 133 is block word 33, at
    // block + 32. A d that neither can hold gives -7.
    if (d >= 1 && d <= 100 && d <= type_entry_words()) {
      ip = (target - 1) * type_entry_words() + d;
    } else if (d > 100 && d - 100 <= block_size(target)) {
      ia = CD_TYPE_DATA;
      ip = type_block(target) + d - 101;
    } else {
      return -7;
    }
    if (dhs.IERR < 0) return -1;
    int code = 0;
    const int pointer = matrix(code);
    if (code < 0) return code;
    put_word(ia, ip, pointer);
    return dhs.IERR < 0 ? -1 : 0;
  }
};
}  // namespace

// Loads one record by walking its mask from code to code. Each branch sets used, the number of
// control words its code takes, and rc: negative ends the record with an error, 1 ends it
// normally, 0 goes on. Does nothing when dhs.IERR is already negative.
void LTYP04(int IELT, int IAF, int IFILE, int IFLAG) {
  if (dhs.IERR < 0) return;
  TypeLoader t{IELT, IAF, IFILE, IFLAG};
  if (dhs.IPSWSA >= 3) t.entry_lines();
  if (IELT == 0) {
    t.fail(-1);
    return;
  }
  const int nwc = save_reader.NWC;
  const auto c = [&](int i) { return save_reader.control[static_cast<std::size_t>(i - 1)]; };
  for (int i = 1; i <= nwc;) {
    t.position = i;
    const int code = c(i);
    int used = 1, rc = 0;
    if (code < 1) {
      rc = -5;
    } else if (code == 1) {
      // For a mask of 1, -5, 7, 5, 20 this code takes three words, and the next code read is the 5
      // with its operand 20.
      rc = t.directory_and_block();
      // pairs of control words led by -5 belong to the code
      while (rc >= 0 && i + used + 1 <= nwc && c(i + used) == -5) used += 2;
    } else if (code == 2 || code == 3) {
      rc = t.retrack_allocation(code);
    } else if (code == 4) {
      // The word after a code 4 counts the control words that follow it, so it must not be
      // negative and its words must lie within the mask.
      if (i + 1 > nwc || c(i + 1) < 0 || i + 1 + c(i + 1) > nwc) {
        rc = -5;
      } else {
        used = c(i + 1) + 2;
        std::vector<int> words;
        for (int k = i; k < i + used; ++k) words.push_back(c(k));
        rc = t.retrack_data(words);
      }
    } else if (code <= 100) {
      used = 2;
      rc = i + 1 <= nwc ? t.stored_matrix(c(i + 1)) : -5;
    } else {
      // Superelement data go into a type that exists already, so a block must have been made by an
      // earlier code or record.
      const int target = t.ielt > 0 ? t.ielt : IELT;
      if (target < 1 || type_block(target) < 1) {
        rc = dhs.IERR < 0 ? -1 : -7;
      } else {
        LSES09(target, code, used, IFLAG);
        rc = dhs.IERR;
        dhs.IERR = 0;
        // The stream codes -2 and -3 keep their meaning for the caller; other failures of LSES09
        // are reported as -1.
        if (rc < 0 && rc != -2 && rc != -3) rc = -1;
      }
    }
    if (rc == 1) break;   // element number 0: nothing more for this record
    if (rc < 0) {
      dhs.IERR = 0;
      t.fail(rc);
      return;
    }
    if (dhs.IPSWSA >= 2) {
      std::vector<int> words;
      for (int k = i; k < i + used && k <= nwc; ++k) words.push_back(c(k));
      word_lines("     LOADED DATA OF ELEMENT TYPE NO." + icol(t.ielt > 0 ? t.ielt : IELT, 7) + " WITH MASK=", words, 7,
                 6);
    }
    // Moves on by at least one word, so the walk ends for any mask.
    i += std::max(used, 1);
  }
  if (dhs.IPSWSA >= 3) dhs_print("     LEAVING LTYP04");
}

// Loads superelement data for codes 101 and 107, steered by the first word of the type's directory
// entry: positive loads the table entry and the arrays, negative the table entry alone, and 0 or
// an unknown type reads nothing from the stream. One control word is consumed in each case.
void LSES09(int IELT, int ICODE, int& consumed, int IFLAG) {
  if (dhs.IERR < 0) return;
  consumed = 1;
  if (dhs.IPSWSA >= 3) {
    dhs_print(" ENTERING LSES09");
    dhs_print(" IELT,ICODE,IFLAG  =" + icol(IELT, 6) + icol(ICODE, 6) + icol(IFLAG, 6));
  }
  const auto fail = [&](int code) {
    dhs.IERR = code;
    dhs_print("");
    dhs_print(" *** ERROR RETURN FROM LSES09 ***");
    dhs_print("     ERROR FLAG =" + icol(code, 3));
  };
  const auto stream_failure = [&](int rc, int array) {
    if (rc == -3) {
      fail(-2);
      dhs_print("     A NON-DATA BLOCK ENCOUNTERED.");
    } else if (rc == -4) {
      fail(-3);
      dhs_print("     DATA BLOCK NUMBER OUT OF SEQUENCE.");
    } else {
      fail(-1);
      dhs_print("     NEGATIVE ERROR FLAG RETURNED FROM SUBROUTINE WHEN LOADING CD-ARRAY" + icol(array, 4));
    }
  };
  const auto wrong_length = [&](int array) {
    fail(-3);
    dhs_print("     LENGTH OF CD-ARRAY NO." + icol(array, 4) + " ON SAVE-FILE IS WRONG.");
  };
  // an entry of another element, or one the table cannot take, is the record's fault
  const auto ias_failure = [&](int ier) { return ier == -4 ? wrong_length(CD_IAS_TABLE) : fail(-3); };
  if (ICODE != 101 && ICODE != 107) {
    dhs_print("     DATA TYPE NOT RECOGNIZED, ICODE=" + icol(ICODE, 6));
    return fail(-1);
  }
  const int entry = (IELT - 1) * type_entry_words() + 1;
  const int first = IELT >= 1 && IELT <= highest_element_type() ? read_cd_word(CD_TYPE_DIRECTORY, entry) : 0;
  if (dhs.IERR < 0) return fail(-1);
  int ipias = 0, ier = 0;
  if (first < 0) {
    LIAS09(IELT, ipias, ier);
  } else if (first > 0) {
    const int block = type_block(IELT);
    const int size = block_size(IELT);
    if (dhs.IERR < 0) return fail(-1);
    // the block holds the superelement addresses and the lengths they must have
    if (block < 1 || size < 2 * kSuperelementWords) return wrong_length(CD_TYPE_DATA);
    // Block words 51 to 100 take the new addresses; clearing them first means an array absent from
    // the stream is left with address 0.
    clear_words(CD_TYPE_DATA, block + kSuperelementWords, kSuperelementWords);
    if (dhs.IERR < 0) return fail(-1);
    LIAS09(IELT, ipias, ier);
    if (ier < 0) return ias_failure(ier);
    // Array 85 is stored as pairs, so a count of 6 in word 48 stands for 12 words. Each array
    // asked for below is in the list, so the search always finds an index.
    const auto expected = [&](int array) {
      const auto at = std::find(kSuperelementArrays.begin(), kSuperelementArrays.end(), array) - kSuperelementArrays.begin();
      const int n = read_cd_word(CD_TYPE_DATA, block + kLengthWord - 1 + static_cast<int>(at));
      return array == 85 ? 2LL * n : static_cast<long long>(n);
    };
    for (const auto& [array, kind] : {std::pair{60, 1}, std::pair{57, 2}, std::pair{67, 2}}) {
      int ipa = 0, nwa = 0;
      LCMD09(array, kind, ipa, nwa, IFLAG);
      if (dhs.IERR < 0) {
        const int rc = dhs.IERR;
        dhs.IERR = 0;
        return rc == -3 ? wrong_length(array) : stream_failure(-1, array);
      }
      if (nwa != expected(array)) return wrong_length(array);
      // SCDW00 advances the position it is given, hence a fresh p for each array. The address of
      // array 60 goes to block word 60.
      int p = block + array - 1;
      SCDW00(CD_TYPE_DATA, p, ipa);
      if (dhs.IERR < 0) return fail(-1);
    }
    for (int array : {69, 55, 77, 61, 53, 54, 76, 82, 84, 85}) {
      int length = 0;
      if (const int rc = load_stream_word(length); rc < 0) return stream_failure(rc, array);
      // A length of 0 means the array is absent: it is not compared with the block, and its
      // address word stays 0.
      if (length != 0) {
        if (length != expected(array)) return wrong_length(array);
        const int at = IACD03(array, length);
        if (dhs.IERR < 0) return fail(-1);
        int p = block + array - 1;
        SCDW00(CD_TYPE_DATA, p, at);
        if (dhs.IERR < 0) return fail(-1);
        if (const int rc = load_stream_to_cd(length, array, at); rc < 0) return stream_failure(rc, array);
      }
      // Code 107 has only the first array of this list, 69, in the stream; reading on would take
      // words of the next data.
      if (ICODE == 107) break;
    }
  }
  // Reached with an error only from the branch that loads the table entry alone. An IER of 1, an
  // entry that was left out, counts as success.
  if (ier < 0) return ias_failure(ier);
  if (dhs.IPSWSA >= 3) dhs_print(" LEAVING  LSES09");
}

// Releases one MARS array: its matrices, its lists, its place in the element's list and last its
// slot. The entry is read whole at the start because every area is found through it.
void RMAR03(int IP38) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWAL >= 1) dhs_print(" ENTERING RMAR03 IP38 =" + icol(IP38, 8));
  if (IP38 < 1) {
    dhs.IERR = -2;
    dhs_print(" *** ERROR RETURN FROM RMAR03 ***");
    dhs_print("     ERROR FLAG =" + icol(-2, 3));
    return;
  }
  const int width = mars_entry_words();
  std::vector<std::int32_t> e(static_cast<std::size_t>(width));
  int p = IP38;
  NCDR01(CD_MARS, p, width, e.data());
  if (dhs.IERR < 0) return;
  // a release that fails is reported and the work goes on
  const auto release = [](auto&& act) {
    act();
    if (dhs.IERR < 0) {
      const int code = dhs.IERR;
      dhs.IERR = 0;
      dhs_print(" *** WARNING FROM RMAR03 ***");
      dhs_print("     ERROR FLAG =" + icol(code, 3));
      dhs_print("     Failure to release data.");
    }
  };
  const int cases = e[6];
  if (cases > 0) {
    const int nm = read_cd_word(CD_LOAD_CASES, cases);
    // The matrices go before the area at cases, because their pointers are read from that area.
    for (int k = 1; k <= nm && dhs.IERR >= 0; ++k) {
      const int pointer = read_cd_word(CD_LOAD_CASES, cases + k);
      if (pointer > 0) release([&] { RESM03(CD_SUPERMATRIX_DIRECTORIES, pointer); });
    }
    // One word more than the matrices, for the count in front; the max still releases that word if
    // the count is negative.
    release([&] { RECD03(CD_LOAD_CASES, cases, std::max(nm, 0) + 1); });
  }
  if (e[1] > 0 && e[2] > 0) release([&] { RECD03(CD_MARS_LISTS, e[1], e[2]); });
  if (width > 7 && e[7] > 0) {
    const int n61 = read_cd_word(CD_MARS_EXTRA, e[7]);
    release([&] { RECD03(CD_MARS_EXTRA, e[7], std::max(n61, 0) + 1); });
  }
  // its place in the element's list, and the slot itself
  int left = 0;
  std::vector<int> places;
  const int block = type_block(e[0]);
  // The list address and length are in words 33 and 34, so a shorter block has no list to search.
  if (block > 0 && block_size(e[0]) >= kRetrackLength) {
    const int list = read_cd_word(CD_TYPE_DATA, block + kRetrackAddress - 1);
    const int n = read_cd_word(CD_TYPE_DATA, block + kRetrackLength - 1);
    for (int k = 0; k < n && list > 0 && dhs.IERR >= 0; ++k) {
      int v = read_cd_word(CD_MARS_OF_TYPE, list + k);
      if (v == IP38) {
        v = 0;
        put_word(CD_MARS_OF_TYPE, list + k, 0);
      }
      if (v > 0) ++left;
      places.push_back(v);
    }
  }
  // The slot is zeroed and not handed back, so the other entries of the table keep their
  // addresses.
  clear_words(CD_MARS, IP38, width);
  if (dhs.IPSWAL >= 1) {
    dhs_print(" LEAVING  RMAR03 NMARS =" + icol(left, 6));
    word_lines(" MPMARS :", places, 8, 10);
  }
}

namespace {
// The table of superelements and trans-elements, laid out on first use with empty entries.
int ias_table() {
  // IPIAS0 is set only after the empty entries are written, so a failed attempt leaves it below 1
  // and the next call starts again. The fifth word of an entry carries the mark for empty.
  if (save_types.IPIAS0 < 1) {
    const int words = save_types.NIAS * save_types.NWIAS;
    const int at = IACD03(CD_IAS_TABLE, words);
    if (dhs.IERR < 0) return 0;
    std::vector<std::int32_t> empty(static_cast<std::size_t>(words), 0);
    for (int k = 0; k < save_types.NIAS; ++k) empty[static_cast<std::size_t>(k * save_types.NWIAS + 4)] = kIasEmpty;
    int p = at;
    NCDW01(CD_IAS_TABLE, p, words, empty.data());
    if (dhs.IERR < 0) return 0;
    save_types.IPIAS0 = at;
  }
  return save_types.IPIAS0;
}

// Returns the whole table as a copy. On failure the copy is all zeros, which does not look empty,
// so callers must test dhs.IERR and IPIAS0 before using it.
std::vector<std::int32_t> read_ias() {
  std::vector<std::int32_t> t(static_cast<std::size_t>(save_types.NIAS * save_types.NWIAS));
  int p = ias_table();
  if (p > 0) NCDR01(CD_IAS_TABLE, p, static_cast<int>(t.size()), t.data());
  return t;
}
}  // namespace

// Reads one table entry from the stream and stores it by editing a copy of the table and writing
// it back whole. IER is 0 when stored, 1 when a trans-element was left out for want of its parent,
// -4 for an entry of another element and -2 for other failures; IPIAS is set only with 0.
void LIAS09(int IELT, int& IPIAS, int& IER) {
  IER = 0;
  IPIAS = 0;
  if (dhs.IERR < 0) {
    IER = -2;
    return;
  }
  const int nw = save_types.NWIAS;
  const auto fail = [&](int code) {
    IER = code;
    dhs_print("");
    dhs_print(" *** ERROR RETURN FROM LIAS09 ***");
    dhs_print("     ERROR FLAG =" + icol(code, 3));
  };
  // The local entry buffer holds ten words, and a narrower entry than kIasWidth would lack words
  // used here.
  if (nw > 10 || nw < kIasWidth) {
    fail(-2);
    dhs_print("     LOCAL SCRATCH ARRAY IS TOO SMALL. SHOULD BE" + icol(nw, 6));
    return;
  }
  if (dhs.IPSWSA >= 3) dhs_print(" ENTERING LIAS09");
  const auto load_failure = [&] {
    dhs.IERR = 0;
    fail(-2);
    dhs_print("     NEGATIVE ERROR FLAG RECEIVED FROM DAKROL LOAD04.");
  };
  int length = 0;
  if (load_stream_word(length) < 0) return load_failure();
  if (length != nw) {
    fail(-2);
    dhs_print("     LENGTH OF IAS ON SAVE FILE DIFFERS FROM NIAS IN COMMON/ISELTY/.");
    return;
  }
  std::array<std::int32_t, 10> e{};
  int ip = 0;
  LOAD04(nw, 0, ip, std::span<std::int32_t>(e.data(), static_cast<std::size_t>(nw)), 0);
  if (dhs.IERR < 0) return load_failure();
  const int seltyp = e[0];
  if (e[1] != IELT) {
    fail(-4);
    dhs_print("     DAKROL ELEMENT NO." + icol(e[1], 6) + " IN IAS IS NOT WHAT EXPECTED.");
    dhs_print("     IT SHOULD HAVE BEEN" + icol(IELT, 6));
    return;
  }
  std::vector<std::int32_t> t = read_ias();
  if (dhs.IERR < 0 || save_types.IPIAS0 < 1) {
    dhs.IERR = 0;
    fail(-2);
    dhs_print("     NEGATIVE ERROR FLAG RECEIVED FROM DAKROL-DHS.");
    return;
  }
  const auto word = [&](int entry, int k) -> std::int32_t& { return t[static_cast<std::size_t>(entry * nw + k)]; };
  // close up the empty entries
  int used = 0;
  for (int k = 0; k < save_types.NIAS; ++k) {
    // Used entries slide down in order, so A, empty, B becomes A, B, empty. An entry behind a gap
    // changes its address, so an IPIAS handed out earlier may no longer point to it.
    if (word(k, 4) == kIasEmpty) continue;
    if (k != used) std::copy_n(&word(k, 0), nw, &word(used, 0));
    ++used;
  }
  for (int k = used; k < save_types.NIAS; ++k) {
    std::fill_n(&word(k, 0), nw, 0);
    word(k, 4) = kIasEmpty;
  }
  int slot = used;
  // A superelement with a number already in the table replaces that entry in place; otherwise it
  // goes behind the used ones. If the scan first meets the same IELT under another number, the
  // load is refused.
  if (seltyp > 0) {
    for (int k = 0; k < used; ++k) {
      if (word(k, 0) == seltyp) {
        dhs_print("");
        dhs_print(" *** WARNING FROM LIAS09 ***");
        dhs_print("     SUPERELEMENT NO." + icol(seltyp, 6) + "ALREADY EXISTS. THE OLD ONE IS REPLACED BY ELEMENT WITH DAKROL NO." +
                  icol(IELT, 6));
        slot = k;
        break;
      }
      if (word(k, 1) == IELT) {
        fail(-2);
        dhs_print("     DAKROL ELEMENT NO." + icol(IELT, 6) + " IS ALREADY USED WITH SUPERELEMENT " + icol(word(k, 0), 6));
        dhs_print("     (LOADING SUPERELEMENT" + icol(seltyp, 6) + ")");
        return;
      }
    }
  } else {
    bool parent = false;
    // A trans-element carries its parent's number negated, so -12 needs an entry numbered 12. A
    // number of 0 names no parent and is refused even if an entry with 0 exists.
    for (int k = 0; k < used && !parent; ++k) parent = word(k, 0) == -seltyp;
    if (!parent || seltyp == 0) {
      dhs_print("");
      dhs_print(" *** WARNING FROM LIAS09 ***");
      dhs_print("     TRANS ELEMENT (IELT =" + icol(IELT, 6) + ") IGNORED AS THE PARENT ELEMENT (IELT=" + icol(-seltyp, 6) +
                ") HAS NOT BEEN LOADED.");
      IER = 1;
    }
  }
  if (IER == 0 && slot >= save_types.NIAS) {
    fail(-2);
    dhs_print("     NEGATIVE ERROR FLAG RECEIVED FROM DAKROL-DHS.");
    return;
  }
  if (IER == 0) std::copy_n(e.begin(), nw, &word(slot, 0));
  int p = save_types.IPIAS0;
  // Written back even when the new entry was left out, since the entries may have been closed up.
  NCDW01(CD_IAS_TABLE, p, static_cast<int>(t.size()), t.data());
  if (dhs.IERR < 0) {
    dhs.IERR = 0;
    fail(-2);
    dhs_print("     NEGATIVE ERROR FLAG RECEIVED FROM DAKROL-DHS.");
    return;
  }
  // With the table at word 1, 8 words an entry and slot 2, the address is 17.
  if (IER == 0) IPIAS = save_types.IPIAS0 + slot * nw;
  if (dhs.IPSWSA >= 3) {
    PIAS05();
    dhs_print(" LEAVING  LIAS09");
    dhs_print(" IPIAS,IER =" + icol(IPIAS, 8) + icol(IER, 4));
  }
}

void PIAS05() {
  dhs_print(" ENTERING PIAS05");
  const std::vector<std::int32_t> t = read_ias();
  if (dhs.IERR < 0 || save_types.IPIAS0 < 1) {
    // A table that could not be laid out without an error code is still reported as a failure,
    // with -1.
    const int code = dhs.IERR < 0 ? dhs.IERR : -1;
    dhs.IERR = code;
    dhs_print(" ERROR RETURN FROM PIAS05");
    dhs_print(" ERROR FLAG =" + icol(code, 3));
    return;
  }
  dhs_print("1 TABLE OF SUPERELEMENTS AND TRANS-ELEMENTS INCLUDED IN THIS RUN");
  dhs_print(" " + std::string(63, '*'));
  dhs_print(" SELTYP - USER DEFINED NUMBER OF THE SUPERELEMENT");
  dhs_print("          IF NEGATIV, IT REFERES TO THE PARENT OF THE TRANS-ELEMENT.");
  dhs_print(" IELT   - ELEMENT NUMBER DEFINED BY DAKROL");
  dhs_print(" LEVEL  - LEVEL AS DEFINED BY THE USER");
  dhs_print(" NLEVEL - LEVEL AS DEFINED BY DAKROL");
  dhs_print(" NSE    - NUMBER OF SUBELEMENTS");
  dhs_print("          IF NEGATIV, THE DAKROL NUMBER OF THE PARENT.");
  std::string heading = " TYPE ";
  for (const char* title : {"SELTYP", "IELT", "LEVEL", "NLEVEL", "NSE"}) {
    // Pads each title on the left to ten columns, the width of the numbers below; NSE gets seven
    // blanks.
    heading += std::string(10 - std::string(title).size(), ' ') + title;
  }
  dhs_print(heading);
  dhs_print(" " + std::string(55, '*'));
  const int nw = save_types.NWIAS;
  for (int k = 0; k < save_types.NIAS; ++k) {
    const auto w = [&](int j) { return static_cast<int>(t[static_cast<std::size_t>(k * nw + j)]); };
    if (w(4) == kIasEmpty) {
      dhs_print(" EMPTY" + icol(w(0), 10) + icol(w(1), 10) + icol(w(2), 10));
      continue;
    }
    std::string line = w(0) > 0 ? " BUILT" : " TRANS";
    for (int j = 0; j < 5; ++j) line += icol(w(j), 10);
    dhs_print(line);
  }
  dhs_print(" LEAVING  PIAS05");
}

}  // namespace kelvo::database
