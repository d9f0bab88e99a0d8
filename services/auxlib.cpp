// Auxiliary routines: texts, numbers, dates, platform facts, I/O error texts.
#include "services/auxlib.hpp"

#include <pwd.h>
#include <sys/utsname.h>
#include <time.h>

#include <ctime>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/fio.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::services {

PlatformFacts platform_facts;

int TRIM_LENGTH(std::string_view text) { return static_cast<int>(trimmed_length(text)); }
int TRIM_LENGTH2(std::string_view text) { return static_cast<int>(trimmed_length(text)); }

int FIRST_NONBLANK(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\0') return static_cast<int>(i) + 1;
  return -1;
}
int FIRST_NONBLANK_POS(std::string_view text) {
  const int p = FIRST_NONBLANK(text);
  return p < 0 ? static_cast<int>(text.size()) + 1 : p;
}

void UPCASE(std::string& text) {
  for (char& c : text) c = upper_char(c);
}
void ADJUST_TEXT(std::string& text, std::string_view option) {
  if (!option.empty() && (option[0] == 'U' || option[0] == 'u')) UPCASE(text);
}

int KEY_MATCH(std::string_view word, const std::vector<std::string>& table, int count) {
  const std::string w = upper(trimmed(word));
  int abbreviations = 0, last = 0;
  const int n = std::min(count, static_cast<int>(table.size()));
  for (int k = 1; k <= n; ++k) {
    const std::string e = upper(trimmed(table[k - 1]));
    std::size_t p = 0, q = 0;
    bool abbreviated = false, match = false;
    while (true) {
      if (p == w.size() || q == e.size()) {
        match = true;
        break;
      }
      if (w[p] == e[q]) {
        ++p;
        ++q;
        continue;
      }
      if (w[p] != '-') break;
      std::size_t r = q;
      while (r < e.size() && e[r] != '-' && e[r] != ' ') ++r;
      if (r == e.size() || e[r] == ' ') break;
      q = r + 1;
      ++p;
      abbreviated = true;
    }
    if (!match) continue;
    if (p == w.size() && q == e.size() && !abbreviated) return k;
    ++abbreviations;
    last = k;
  }
  return abbreviations == 1 ? last : -abbreviations;
}

void INT_TO_TEXT(int value, std::string_view option, std::string& text, int width, int& count) {
  const std::string col = fio::fstr("(I20)", value);
  const std::string_view num = std::string_view(col).substr(col.find_first_not_of(' '));
  const int n = static_cast<int>(num.size());
  if (static_cast<int>(text.size()) < width) text.resize(width);
  text.assign(text.size(), ' ');
  const char o = option.empty() ? ' ' : option[0];
  if (o == 'C') {
    place(text, static_cast<std::size_t>(std::max((width - n) / 2 + 1, 1)), num);
    count = width;
  } else if (o == 'R' || o == 'Z') {
    const int first = width - n + 1;
    place(text, static_cast<std::size_t>(std::max(first, 1)), num);
    if (o == 'Z') {
      for (int i = 1; i < first; ++i) text[i - 1] = '0';
      if (value < 0 && first >= 1) {
        text[first - 1] = '0';
        text[0] = '-';
      }
    }
    count = width;
  } else {
    place(text, 1, num);
    count = n;
  }
}

namespace {
// The text up to its last non-blank character read as one number in a field of its own width
// with no implied decimals, into a real of type T. An all-blank text is 0 with status 0; a
// text without a digit is status -3; a read error gives the I/O error number.
template <class T>
T text_to_number(std::string_view text, int& status) {
  status = 0;
  const std::size_t last = text.find_last_not_of(' ');
  const std::string_view t = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
  if (t.empty()) return T(0);
  if (t.find_first_of("0123456789") == std::string_view::npos) {
    status = -3;
    return T(0);
  }
  T v = 0;
  fio::Reader r(t, "(F" + std::to_string(t.size()) + ".0)");
  r >> v;
  status = r.finish();
  return status == 0 ? v : T(0);
}
}  // namespace

float TEXT_TO_REAL(std::string_view text, int& status) { return text_to_number<float>(text, status); }

// Read in double precision, which holds every integer up to 2^53 exactly, so that each value
// within the range of int comes back as it was written.
int TEXT_TO_INT(std::string_view text, int& status) {
  const double d = text_to_number<double>(text, status);
  if (status != 0) return 0;
  if (!(std::fabs(d) <= 2147483647.0)) {
    status = -1;
    return d < 0 ? -2147483647 : 2147483647;
  }
  const int i = static_cast<int>(d);
  status = (static_cast<double>(i) == d) ? 0 : -2;
  return i;
}

namespace {
std::tm local_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
void set_field(std::string& text, std::string_view value) { text = fit(value, text.size()); }
}  // namespace

void DATE_DIGITS(std::string& text) {
  const std::tm tm = local_now();
  set_field(text, fio::fstr("(I4.4,I2.2,I2.2)", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

void DATE_CONVERT(std::string_view digits, std::string& text) {
  static constexpr std::string_view months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  const std::string d = fit(digits, 8);
  int m = (d[4] - '0') * 10 + (d[5] - '0');
  std::string mon = "   ";
  if (m >= 1 && m <= 12) mon = std::string(months.substr(3 * m - 3, 3));
  set_field(text, d.substr(6, 2) + "-" + mon + "-" + d.substr(0, 4));
}

void DATE_TEXT(std::string& text) {
  std::string digits(8, ' ');
  DATE_DIGITS(digits);
  DATE_CONVERT(digits, text);
}

void TIME_TEXT(std::string& text) {
  const std::tm tm = local_now();
  set_field(text, fio::fstr("(I2.2,A,I2.2,A,I2.2)", tm.tm_hour, ":", tm.tm_min, ":", tm.tm_sec));
}

void CPU_TIME(int& value) {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  const long long hundredths = static_cast<long long>(ts.tv_sec) * 100 + ts.tv_nsec / 10000000;
  value = static_cast<int>(hundredths - value);
}

void COMPUTER_NAME(std::string& text) {
  if (!platform_facts.computer) {
    std::array<char, 256> buf{};
    std::string name;
    if (gethostname(buf.data(), buf.size() - 1) == 0) name = buf.data();
    if (name.size() > 49) name.resize(49);
    platform_facts.computer = name.empty() ? std::string(" ") : name;
  }
  set_field(text, *platform_facts.computer);
}

namespace {
const utsname& uname_facts() {
  static const utsname u = [] {
    utsname x{};
    if (uname(&x) != 0) x = utsname{};
    return x;
  }();
  return u;
}
}  // namespace

void SYSTEM_TEXT(std::string& text) {
  if (!platform_facts.processor) platform_facts.processor = std::string(uname_facts().machine);
  set_field(text, *platform_facts.processor);
}

void OS_VERSION(std::string& text) {
  if (!platform_facts.os) {
    const utsname& u = uname_facts();
    platform_facts.os = std::string(u.sysname) + " " + u.release;
  }
  set_field(text, *platform_facts.os);
}

void USER_NAME(std::string& text) {
  if (!platform_facts.user) {
    std::string name;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) name = pw->pw_name;
    if (name.empty())
      if (const char* e = std::getenv("USER")) name = e;
    if (name.size() > 20) name.resize(20);
    platform_facts.user = name.empty() ? std::string(" ") : name;
  }
  set_field(text, *platform_facts.user);
}

void ACCOUNT_TEXT(std::string& text) { text.assign(text.size(), ' '); }

void USER_ACCOUNT(std::string& user, std::string& account, bool& batch) {
  USER_NAME(user);
  ACCOUNT_TEXT(account);
  batch = RUN_MODE();
}

void GET_ENV(std::string_view name, std::string& value) {
  value.assign(value.size(), ' ');
  const std::string n(trimmed(name));
  if (n.size() > 79) return;
  if (const char* e = std::getenv(n.c_str())) set_field(value, e);
}

int GET_PID() { return static_cast<int>(getpid()) & 0x7fffffff; }

std::optional<std::string> CURRENT_DIRECTORY() {
  for (std::size_t size = 50; size < 1000; size += 50) {
    std::string buf(size, '\0');
    if (getcwd(buf.data(), size)) return std::string(buf.c_str());
  }
  return std::nullopt;
}

// A stable number for the host: a hash of the system's machine identity, else of the host
// id; the year and month of today when neither is available.
void MACHINE_ID(int& number) {
  if (!platform_facts.machine) {
    std::string ident;
    for (const char* f : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      std::ifstream in(f);
      if (in && std::getline(in, ident) && !ident.empty()) break;
      ident.clear();
    }
    std::uint32_t h = 2166136261u;
    if (!ident.empty()) {
      for (unsigned char c : ident) h = (h ^ c) * 16777619u;
    } else if (const long id = gethostid(); id != 0) {
      h = static_cast<std::uint32_t>(id);
    } else {
      std::string digits(8, ' ');
      DATE_DIGITS(digits);
      int status = 0;
      h = static_cast<std::uint32_t>(TEXT_TO_INT(digits.substr(0, 6), status));
    }
    platform_facts.machine = static_cast<int>(h & 0x7fffffffu);
  }
  number = *platform_facts.machine;
}

namespace {
struct IoErrorRow {
  int number;
  const char* words;
};
constexpr IoErrorRow io_error_rows[] = {
    {21, "DUPLICATE FILE SPECIFICATIONS"},
    {22, "INPUT RECORD TOO LONG"},
    {23, "BACKSPACE ERROR"},
    {24, "END-OF-FILE DURING READ"},
    {25, "RECORD NUMBER OUTSIDE RANGE"},
    {26, "OPEN OR DEFINE FILE REQUIRED"},
    {27, "TOO MANY RECORDS IN I/O STATEMEMT"},
    {28, "CLOSE ERROR"},
    {29, "FILE NOT FOUND"},
    {30, "OPEN FAILURE"},
    {31, "MIXED FILE ACCESS MODE"},
    {32, "INVALID LOGICAL UNIT NUMBER"},
    {33, "ENDFILE ERROR"},
    {34, "UNIT ALREADY OPEN"},
    {35, "SEGMENTED RECORD FORMAT ERROR"},
    {36, "ATTEMPT TO ACCESS NON-EXISTENT RECORD"},
    {37, "INCONSISTENT RECORD LENGTH"},
    {38, "ERROR DURING WRITE"},
    {39, "ERROR DURING READ"},
    {40, "RECURSIVE I/O OPERATION"},
    {41, "INSUFFICIENT VIRTUAL MEMORY"},
    {42, "NO SUCH DEVICE"},
    {43, "FILE NAME SPECIFICATION ERROR"},
    {44, "INCONSISTENT RECORD TYPE"},
    {45, "KEYWORD VALUE ERROR IN OPEN STATEMENT"},
    {46, "INCONSISTENT OPEN/CLOSE PARAMETERS"},
    {47, "WRITE TO READONLY FILE"},
    {48, "INVALID ARGUMENT TO I/O RUN-TIME LIBRARY"},
    {49, "INVALID KEY SPECIFICATION"},
    {50, "INCONSISTENT KEY CHANGE OR DUPLICATE KEY"},
    {51, "INCONSISTENT FILE ORGANIZATION"},
    {52, "SPECIFIED RECORD LOCKED"},
    {53, "NO CURRENT RECORD"},
    {54, "REWRITE ERROR"},
    {55, "DELETE ERROR"},
    {56, "UNLOCK ERROR"},
    {57, "FIND ERROR"},
    {59, "LIST-DIRECTED I/O SYNTAX ERROR"},
    {60, "INFINITE FORMAT LOOP"},
    {61, "FORMAT/VARIABLE-TYPE MISMATCH"},
    {62, "SYNTAX ERROR IN FORMAT"},
    {63, "OUTPUT CONVERSION ERROR"},
    {64, "INPUT CONVERSION ERROR"},
    {66, "OUTPUT STATEMENT OVERFLOWS RECORD"},
    {67, "INPUT STATEMENT REQUIRES TOO MUCH DATA"},
    {68, "VARIABLE FORMAT EXPRESSION VALUE ERROR"},
    {600, "ACCESS NOT ALLOWED"},
    {601, "FILE ALREADY EXISTS"},
    {602, "FILE NOT FOUND"},
    {603, "TOO MANY OPEN FILES"},
    {605, "ILLEGAL STRUCTURE FOR UNFORMATTED FILE"},
    {607, "FILE READ-ONLY OR LOCKED AGAINST WRITING"},
    {608, "NO SPACE LEFT ON DEVICE"},
    {612, "FILE NOT OPEN FOR READING OR FILE LOCKED"},
    {613, "END OF FILE ENCOUNTERED"},
    {616, "INVALID NUMBER IN INPUT"},
};
}  // namespace

void IO_ERROR_TEXT(int number, std::string& text) {
  text.assign(text.size(), ' ');
  const std::string key = fio::fstr("(I6)", number);
  for (const auto& row : io_error_rows) {
    const std::string r = fio::fstr("(I6)", row.number) + ":" + row.words;
    if (r.substr(0, 6) == key) {
      set_field(text, fit(r, 72));
      return;
    }
  }
  set_field(text, "OPERATING SYSTEM MESSAGE NO.:");
  if (text.size() >= 36) place(text, 31, key);
}

void WALK() {
  const int u = program_stores.listing_unit;
  for (const char* line : {"        ", "        ", " %PROGRAM WALKBACK BY AUXLIB:WALK:",
                           " _________________________________", "        ", " %NOT IMPLEMENTED"})
    (void)fio::write_line(u, line);
}

void WINDUP() { (void)fio::write_line(program_stores.listing_unit, " ***** WINDUP DUMMY ROUTINE CALLED"); }

}  // namespace kelvo::services
