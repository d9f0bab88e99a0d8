#pragma once
// Reading the model files of a superelement hierarchy: "T<n>.FEM" interface files, formatted
// or unformatted, each read once per superelement number through the record layer, and the
// hierarchy records built from the GELMNT2 placements of the top superelement and its
// children when the top file carries none: one HIERARCH entry per occurrence, its HSUPTRAN
// (the parent-to-child transformation of its placement), its RSUPTRAN (the composed
// transformation from the top level's coordinates to its own) and its occurrence number.
//
//   ModelFiles model;
//   int st = read_model_hierarchy({"/data/jacket/", 1, 34, 0}, model);  // T1.FEM and below
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::interface_files {

// Limits of the hierarchy a model may have: beyond them a model is refused with a message.
inline constexpr int MAX_OCCURRENCES = 1024;      // superelement occurrences (hierarchy indices)
inline constexpr int MAX_PENDING_CHILDREN = 385;  // children waiting to be read at one time
inline constexpr int MAX_SUPERELEMENT_NUMBERS = 1000;
inline constexpr int MAX_RECORD_WORDS = 1 << 20;  // longest record of a model file

struct FileKinds {
  // state of the run: the extensions of the kinds FEM, KTF, KTU and KTN
  std::array<std::string, 4> ext = {".FEM", ".KTF", ".KTU", ".KTN"};
};
extern FileKinds file_kinds;  // a test fixture starts with file_kinds = {}

// KIND "FEM", "KTF", "KTU", "KTN" (first three characters compared) returns that kind's
// extension in EXT; "SET-FEM", ... stores EXT (20 characters) as the extension. Any other kind
// prints a message at severity 5 and returns a blank extension.
void KTFEXT(std::string_view KIND, std::string& EXT);
// Result-file name: "R<number>" for hierarchy index 1, else "R<number>H<index>", or "H<index>"
// when that does not fit into NAME's length (50 when NAME is empty). ISTAT 0; -1 not even the
// short form fits; -2 index not positive; -3 number not positive.
void KTFRNM(int IHIER, int NUMBER, std::string& NAME, int& ISTAT);
// Opens PREFIX + NAME [+ NUMBER when it is 1 or more] + the FEM extension on UNIT, read-only,
// in FORM (in/out: "FORMATTED" or "UNFORMATTED") and checks its first record; a read error
// switches to the other form once (with PRINT above 0 both lines are printed). FILE returns the
// full name; IOSTAT 0, the open's or the read's status (the end of the file when empty).
void KTFOPN(std::string_view PREFIX, std::string_view NAME, int NUMBER, std::string& FORM, int UNIT, int PRINT,
            std::string& FILE, int& IOSTAT);

// The I/O error text of IOS and "Cannot read" FILE, at severity 2.
void report_cannot_read(int ios, const std::string& file);

// One record of a model file: its name and its words (word 1 the number of words).
struct FileRecord {
  std::string name;
  std::vector<float> words;
  [[nodiscard]] int word(int k) const;  // word k taken to the nearest integer; 0 beyond the record
};
// The records of one superelement's model file.
struct SuperelementFile {
  int number = 0;
  std::string file;  // the full file name read
  std::vector<FileRecord> records;
  [[nodiscard]] int count(std::string_view name) const;
  // The first record of NAME whose word `at` (nearest integer) is `value`; nullptr when none.
  [[nodiscard]] const FileRecord* find(std::string_view name, int at, int value) const;
};

// One superelement occurrence, as its HIERARCH record holds it.
struct HierEntry {
  int index = 0, number = 0, occurrence = 0, level = 0, transformation = 0, parent = 0;
  std::vector<int> children;
  std::array<float, 16> hsuptran{};  // parent-to-child transformation (HSUPTRAN record of
                                     // `transformation`) by columns
  std::array<float, 16> rsuptran{};  // top-level-to-own transformation by columns
  bool has_hsuptran = false;
};

// The model as read: the files by superelement number and the hierarchy by index (entry i - 1
// for hierarchy index i; empty for a model without hierarchy records).
struct ModelFiles {
  std::string prefix;
  int unit = 0;
  int print = 0;
  int top_number = 0;
  std::map<int, SuperelementFile> files;
  std::vector<HierEntry> hier;
  bool carried = false;  // the top file carried its own hierarchy records
  int files_read = 0;    // model files opened and read
  [[nodiscard]] const HierEntry* entry(int index) const;
  [[nodiscard]] const SuperelementFile* file_of(int number) const;
};

struct ModelRequest {
  std::string prefix;  // directory and name start of the model files
  int number = 0;      // the top superelement's number
  int unit = 0;        // the unit the files are read on
  int print = 0;       // 1 or more: the "Reading" lines
};

// Reads the model file of superelement `number` (once; a number read before is kept).
// Returns 0, or -1 after "Cannot read" and the file name.
[[nodiscard]] int read_superelement_file(ModelFiles& model, int number);
// Reads the top file and the files of every superelement below it, and builds the hierarchy
// entries (with the occurrence numbers) when the top file carries none. Returns 0 when the
// hierarchy was built, 1 when the top file carried it (its superelements are read all the
// same, each number once), -1 on failure after a message.
[[nodiscard]] int read_model_hierarchy(const ModelRequest& request, ModelFiles& model);
// T = H(index) x H(parent) x ... up to the child of `ancestor` on the path. 0; -1 a missing
// entry; -2 the top was reached without meeting the ancestor.
[[nodiscard]] int hierarchy_transform(const ModelFiles& model, int index, int ancestor, std::array<float, 16>& t);

}  // namespace kelvo::interface_files
