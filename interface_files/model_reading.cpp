// Model files of a superelement hierarchy: file kinds and names, the opening with its check of
// the first record, the reading of a file's records, and the hierarchy built from the
// placements of the children.
#include "interface_files/model_reading.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

#include "database/matrix.hpp"
#include "database/records.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "services/files.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files {

FileKinds file_kinds;

namespace {

std::string trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

std::string upper(std::string_view s) {
  std::string u = trim(s);
  services::UPCASE(u);
  return u;
}

void message(const std::string& text, int severity = -1) {
  services::MSGPUT(text);
  services::MSGUSE(severity);
}

// A failure line with a number: "<text> <number>" at the default severity.
[[nodiscard]] int fail(const std::string& text, int number) {
  message(text + " " + std::to_string(number));
  return -1;
}

constexpr int kWordsPerLine = 4;

// The first record of the open unit in the form given: its read status.
int read_first_record(int unit, bool formatted) {
  if (formatted) {
    fio::Reader rd(unit, "(A8,4E16.0)");
    std::string name(8, ' ');
    std::array<float, kWordsPerLine> v{};
    rd >> name >> std::span<float>(v);
    return rd.finish();
  }
  fio::UReader u(unit);
  std::array<char, 8 + 4 * kWordsPerLine> b{};
  u.bytes(b.data(), b.size());
  return u.finish();
}

// Reads every record of the interface file open on `unit` through the record layer.
[[nodiscard]] int read_records(int unit, const std::string& form, SuperelementFile& f) {
  int in = unit, out = 0, st = 0;
  database::SRES73(in, form, out, "DEFAULT", 0, st);
  if (st != 0) return fail("ERROR FROM SRES73, IERR=", st);
  std::vector<float> buf(static_cast<std::size_t>(MAX_RECORD_WORDS));
  int result = 0;
  for (;;) {
    std::string name(8, ' ');
    int nw = 0, ierr = 0;
    database::GREC73(name, nw, buf, MAX_RECORD_WORDS, ierr);
    if (ierr == 0) {
      f.records.push_back({trim(name), std::vector<float>(buf.begin(), buf.begin() + std::max(nw, 0))});
      continue;
    }
    if (ierr == 7354) continue;  // FORMAT24: wider number fields follow
    if (ierr == database::REC_END_OF_DATA || ierr == database::REC_END_OF_SUPERELEMENT || ierr == -7301) break;
    if (ierr == database::REC_CUT) {
      message("ERROR: " + f.file + ": record " + trim(name) + " has more than " + std::to_string(MAX_RECORD_WORDS) +
              " words");
    } else {
      message("ERROR: " + f.file + ": record " + std::to_string(f.records.size() + 1) +
              " cannot be read, IERR= " + std::to_string(ierr));
    }
    result = -1;
    break;
  }
  in = -unit;
  database::SRES73(in, form, out, "DEFAULT", 0, st);
  return result;
}

// The 4 x 4 parent-to-child transformation of a GELMNT2 placement (words 6 to 17: the three
// axis columns and the translation), by columns.
std::array<float, 16> placement(const FileRecord& g) {
  std::array<float, 16> h{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) {
      const int k = 6 + 3 * c + r;
      h[static_cast<std::size_t>(4 * c + r)] = k <= static_cast<int>(g.words.size()) ? g.words[static_cast<std::size_t>(k - 1)] : 0.0F;
    }
  h[15] = 1.0F;
  return h;
}

// Hierarchy indices in depth-first order from the top, each child completely before the next.
std::vector<int> depth_first(const ModelFiles& m) {
  std::vector<int> order;
  std::vector<bool> seen(m.hier.size() + 1, false);  // a damaged hierarchy may name an index twice
  std::function<void(int)> visit = [&](int index) {
    const HierEntry* e = m.entry(index);
    if (e == nullptr || seen[static_cast<std::size_t>(index)]) return;
    seen[static_cast<std::size_t>(index)] = true;
    order.push_back(index);
    for (int c : e->children)
      if (c != 0) visit(c);
  };
  visit(1);
  return order;
}

// Occurrence numbers: an occurrence without one gets the highest of the others of its
// superelement number plus 1, in depth-first order.
void number_occurrences(ModelFiles& m) {
  for (int index : depth_first(m)) {
    HierEntry& e = m.hier[static_cast<std::size_t>(index - 1)];
    if (e.occurrence > 0) continue;
    int most = 0;
    for (const HierEntry& o : m.hier)
      if (o.index != index && o.number == e.number) most = std::max(most, o.occurrence);
    e.occurrence = most + 1;
  }
}

// The RSUPTRAN transformation of every superelement below the top.
[[nodiscard]] int compose_top_transforms(ModelFiles& m) {
  for (int index : depth_first(m)) {
    if (index == 1) continue;
    if (hierarchy_transform(m, index, 1, m.hier[static_cast<std::size_t>(index - 1)].rsuptran) != 0)
      return fail("ERROR FROM TRANSFERRING SUPERELEMENT", m.top_number);
  }
  return 0;
}

// The hierarchy records the top file carries.
[[nodiscard]] int take_carried_hierarchy(ModelFiles& m, const SuperelementFile& top) {
  const int n = top.count("HIERARCH");
  if (n > MAX_OCCURRENCES) return fail("ERROR: more superelement occurrences than the model may have:", n);
  m.hier.assign(static_cast<std::size_t>(n), HierEntry{});
  for (const FileRecord& r : top.records) {
    if (r.name != "HIERARCH") continue;
    const int index = r.word(2);
    if (index < 1 || index > n || m.hier[static_cast<std::size_t>(index - 1)].index != 0)
      return fail("ERROR: HIERARCH records do not number the occurrences 1 to their count; index", index);
    HierEntry& e = m.hier[static_cast<std::size_t>(index - 1)];
    e.index = index;
    e.number = r.word(3);
    e.occurrence = r.word(4);
    e.level = r.word(5);
    e.transformation = r.word(6);
    e.parent = r.word(7);
    const int nch = std::min(r.word(8), static_cast<int>(r.words.size()) - 8);
    for (int k = 1; k <= nch; ++k) e.children.push_back(r.word(8 + k));
  }
  for (HierEntry& e : m.hier) {
    const FileRecord* h = top.find("HSUPTRAN", 2, e.transformation);
    if (h == nullptr || h->words.size() < 18) continue;
    std::copy(h->words.begin() + 2, h->words.begin() + 18, e.hsuptran.begin());
    e.has_hsuptran = true;
  }
  // each superelement number below the top is read once
  for (int index : depth_first(m)) {
    const int number = m.hier[static_cast<std::size_t>(index - 1)].number;
    if (index != 1 && number > 0 && read_superelement_file(m, number) != 0) return -1;
  }
  return compose_top_transforms(m);
}

struct Pending {
  int parent, index, number;
};

// The hierarchy built from the GELMNT2 placements, children taken first in, first out.
[[nodiscard]] int build_hierarchy(ModelFiles& m) {
  const SuperelementFile& top = *m.file_of(m.top_number);
  const FileRecord* ident = top.find("IDENT", 0, 0);
  if (ident == nullptr) return fail("ERROR CREATING TOP LEVEL HIERARCH CARD", m.top_number);
  auto add_entry = [&](int index, int number, int level, int parent, int first_child, int nch) {
    if (index > MAX_OCCURRENCES || first_child + nch - 1 > MAX_OCCURRENCES) return false;
    if (static_cast<int>(m.hier.size()) < index) m.hier.resize(static_cast<std::size_t>(index));
    HierEntry& e = m.hier[static_cast<std::size_t>(index - 1)];
    e = HierEntry{index, number, 0, level, index, parent, {}, {}, {}, false};
    for (int k = 0; k < nch; ++k) e.children.push_back(first_child + k);
    return true;
  };
  const int top_level = ident->word(2);
  const int top_children = top_level >= 2 ? top.count("GELMNT2") : 0;
  if (!add_entry(1, ident->word(3), top_level, 1, 2, top_children))
    return fail("ERROR: more superelement occurrences than the model may have:", MAX_OCCURRENCES);
  int next_free = 2 + top_children;
  std::deque<Pending> work;
  for (int k = 1; k <= top_children; ++k) {
    const FileRecord* g = top.find("GELMNT2", 2, k);
    if (g == nullptr) return fail("ERROR FROM GREM73, IERR =", database::REC_NOT_EXISTING);
    work.push_back({1, 1 + k, g->word(4)});
  }
  std::map<int, int> taken;  // entries taken per parent
  while (!work.empty()) {
    if (static_cast<int>(work.size()) > MAX_PENDING_CHILDREN)
      return fail("ERROR: more children waiting to be read than the model may have:", MAX_PENDING_CHILDREN);
    const Pending p = work.front();
    work.pop_front();
    const int position = ++taken[p.parent];
    if (p.number <= 0)
      return fail("ERROR: the superelement number of a child is not positive; hierarchy index", p.index);
    if (read_superelement_file(m, p.number) != 0) return fail("ERROR FROM READING SUPERELEMENT", p.number);
    const SuperelementFile& f = *m.file_of(p.number);
    const FileRecord* id = f.find("IDENT", 0, 0);
    if (id == nullptr) return fail("ERROR FROM TRANSFERRING SUPERELEMENT", m.top_number);
    const int level = id->word(2);
    const int nch = level >= 2 ? f.count("GELMNT2") : 0;
    if (!add_entry(p.index, p.number, level, p.parent, next_free, nch))
      return fail("ERROR: more superelement occurrences than the model may have:", MAX_OCCURRENCES);
    // the placement in the parent: the first GELMNT2 record at or beyond the child position
    const SuperelementFile& pf = *m.file_of(m.hier[static_cast<std::size_t>(p.parent - 1)].number);
    const FileRecord* g = nullptr;
    for (const FileRecord& r : pf.records)
      if (r.name == "GELMNT2" && r.word(2) >= position) {
        g = &r;
        break;
      }
    if (g == nullptr || g->word(2) != position || g->word(4) != p.number) {
      message("ERROR FROM CREHSU");
      return fail("ERROR FROM TRANSFERRING SUPERELEMENT", m.top_number);
    }
    HierEntry& e = m.hier[static_cast<std::size_t>(p.index - 1)];
    e.hsuptran = placement(*g);
    e.has_hsuptran = true;
    for (int k = 1; k <= nch; ++k) {
      const FileRecord* c = f.find("GELMNT2", 2, k);
      if (c == nullptr) return fail("ERROR FROM TRANSFERRING SUPERELEMENT", m.top_number);
      work.push_back({p.index, next_free++, c->word(4)});
    }
  }
  if (const int st = compose_top_transforms(m); st != 0) return st;
  number_occurrences(m);
  return 0;
}

}  // namespace

int FileRecord::word(int k) const {
  return k >= 1 && k <= static_cast<int>(words.size()) ? static_cast<int>(std::lround(words[static_cast<std::size_t>(k - 1)]))
                                                       : 0;
}

int SuperelementFile::count(std::string_view name) const {
  return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const FileRecord& r) { return r.name == name; }));
}

const FileRecord* SuperelementFile::find(std::string_view name, int at, int value) const {
  for (const FileRecord& r : records)
    if (r.name == name && (at == 0 || r.word(at) == value)) return &r;
  return nullptr;
}

const HierEntry* ModelFiles::entry(int index) const {
  return index >= 1 && index <= static_cast<int>(hier.size()) && hier[static_cast<std::size_t>(index - 1)].index == index
             ? &hier[static_cast<std::size_t>(index - 1)]
             : nullptr;
}

const SuperelementFile* ModelFiles::file_of(int number) const {
  const auto it = files.find(number);
  return it == files.end() ? nullptr : &it->second;
}

void KTFEXT(std::string_view KIND, std::string& EXT) {
  static const std::array<std::string, 4> kinds = {"FEM", "KTF", "KTU", "KTN"};
  const std::string k = upper(KIND);
  const bool set = k.starts_with("SET-");
  const std::string base = (set ? k.substr(4) : k).substr(0, 3);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (base != kinds[i]) continue;
    if (set) {
      file_kinds.ext[i] = trim(std::string_view(EXT).substr(0, std::min<std::size_t>(EXT.size(), 20)));
    } else {
      EXT = file_kinds.ext[i];
    }
    return;
  }
  services::MSGPUT("KTFEXT called with unknown file type: $$$$$$$$$$$$$$$$$$$$");
  services::MSGSTR(KIND);
  services::MSGUSE(5);
  EXT.assign(EXT.size(), ' ');
}

void KTFRNM(int IHIER, int NUMBER, std::string& NAME, int& ISTAT) {
  if (IHIER < 1) {
    ISTAT = -2;
    return;
  }
  if (NUMBER < 1) {
    ISTAT = -3;
    return;
  }
  const std::size_t room = NAME.empty() ? 50 : NAME.size();
  std::string full = "R";
  full += std::to_string(NUMBER);
  std::string shortest = "H";
  shortest += std::to_string(IHIER);
  if (IHIER != 1) full += shortest;
  ISTAT = 0;
  if (full.size() <= room) {
    NAME = full;
  } else if (shortest.size() <= room) {
    NAME = shortest;
  } else {
    ISTAT = -1;
    return;
  }
  NAME.resize(room, ' ');
}

void KTFOPN(std::string_view PREFIX, std::string_view NAME, int NUMBER, std::string& FORM, int UNIT, int PRINT,
            std::string& FILE, int& IOSTAT) {
  const std::string name = NUMBER < 1 ? trim(NAME) : trim(NAME) + std::to_string(NUMBER);
  std::string ext;
  KTFEXT("FEM", ext);
  FILE = services::FILE_NAME(PREFIX, name, ext);
  std::string form = upper(FORM).starts_with("UNF") ? "UNFORMATTED" : "FORMATTED";
  for (bool switched = false;; switched = true) {
    services::IDENT_HOOK("PUT-IDENT", "FEM-FILES", FILE);
    int ios = 0;
    services::OPEN_FILE_READ(UNIT, PREFIX, name, ext, "OLD", form, ios);
    if (ios != 0) {
      IOSTAT = ios;
      return;
    }
    const int st = read_first_record(UNIT, form == "FORMATTED");
    if (st == 0 || st == fio::IOSTAT_END) {
      (void)fio::REWIND(UNIT);
      FORM = form;
      IOSTAT = st;
      return;
    }
    (void)fio::CLOSE(UNIT);
    if (switched) {
      IOSTAT = st;
      return;
    }
    const std::string other = form == "FORMATTED" ? "UNFORMATTED" : "FORMATTED";
    if (PRINT > 0) {
      services::MSGPUT(FILE + " is not a " + form + " file.");
      services::MSGPUT("Trying " + other + " read instead.");
      services::MSGUSE(0);
    }
    form = other;
  }
}

void report_cannot_read(int ios, const std::string& file) {
  std::string text;
  services::IO_ERROR_TEXT(ios, text);
  if (ios == fio::IOSTAT_END) text = "End of file.";
  if (trim(text).empty()) text = "I/O error " + std::to_string(ios) + ": " + fio::last_iomsg();
  services::MSGPUT(trim(text));
  services::MSGPUT("Cannot read " + file);
  services::MSGUSE(2);
}

int read_superelement_file(ModelFiles& model, int number) {
  if (model.files.contains(number)) return 0;
  if (static_cast<int>(model.files.size()) >= MAX_SUPERELEMENT_NUMBERS)
    return fail("ERROR: more different superelement numbers than the model may have:", MAX_SUPERELEMENT_NUMBERS);
  SuperelementFile f;
  f.number = number;
  std::string form = "FORMATTED";
  int ios = 0;
  KTFOPN(model.prefix, "T", number, form, model.unit, model.print, f.file, ios);
  if (ios != 0) {
    report_cannot_read(ios, f.file);
    (void)fio::CLOSE(model.unit);
    return -1;
  }
  if (model.print >= 1) message("Reading " + f.file, 0);
  const int st = read_records(model.unit, form, f);
  (void)fio::CLOSE(model.unit);
  if (st != 0) return -1;
  ++model.files_read;
  model.files.emplace(number, std::move(f));
  return 0;
}

int read_model_hierarchy(const ModelRequest& request, ModelFiles& model) {
  model = ModelFiles{};
  model.prefix = request.prefix;
  model.unit = request.unit;
  model.print = request.print;
  model.top_number = request.number;
  if (read_superelement_file(model, request.number) != 0)
    return fail("ERROR FROM TRANSFERRING SUPERELEMENT", request.number);
  const SuperelementFile& top = *model.file_of(request.number);
  if (top.count("HIERARCH") > 0) {
    model.carried = true;
    return take_carried_hierarchy(model, top) == 0 ? 1 : -1;
  }
  return build_hierarchy(model);
}

int hierarchy_transform(const ModelFiles& model, int index, int ancestor, std::array<float, 16>& t) {
  database::MATUNI(t, 4, 4);
  int s = index;
  for (int guard = 0; guard <= MAX_OCCURRENCES; ++guard) {
    const HierEntry* e = model.entry(s);
    if (e == nullptr) return -1;
    if (!e->has_hsuptran) return -1;  // the HSUPTRAN record its transformation index names
    std::array<float, 16> p{};
    database::MATMLT(t, e->hsuptran, p, 4, 4, 4);
    t = p;
    if (e->parent == ancestor) return 0;
    if (e->parent == 1) return -2;
    s = e->parent;
  }
  return -1;
}

}  // namespace kelvo::interface_files
