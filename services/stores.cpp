// Key store, text store, standard units, program id and run mode.
#include "services/stores.hpp"

#include "platform/fio.hpp"
#include "services/args.hpp"
#include "services/auxlib.hpp"
#include "services/text.hpp"

namespace kelvo::services {

// Keeps the process-wide state of the program services in one object that the functions below read
// and change. Keys and values, and likewise tags and texts, are pairs of parallel vectors: entry i
// of one belongs to entry i of the other, so both must change together. Texts are stored padded to
// fixed lengths and compared without their trailing blanks. The run mode is worked out from
// arguments and the key store at the first request and then kept.
ProgramStores program_stores;

void KEY_STORE(std::string_view op, std::string_view key, std::string& value) {
  auto& s = program_stores;
  const std::string_view k = trimmed(key);
  int found = -1;
  for (int i = 0; i < static_cast<int>(s.keys.size()); ++i)
    if (trimmed(s.keys[i]) == k) {
      found = i;
      break;
    }
  if (op == "PUT") {
    if (found >= 0) {
      s.keys[found] = fit(key, KEY_LEN);
      s.values[found] = fit(value, KEY_LEN);
    } else if (static_cast<int>(s.keys.size()) < MAX_KEYS) {
      // At 100 keys a new one is dropped without a report, while existing keys can still be
      // replaced.
      s.keys.push_back(fit(key, KEY_LEN));
      s.values.push_back(fit(value, KEY_LEN));
    }
  } else if (op == "GET") {
    const std::size_t len = value.size();
    // An unknown key leaves the field blank, so the caller cannot tell it from a stored blank
    // value.
    value.assign(len, ' ');
    if (found >= 0) value = fit(s.values[found], len);
  }
}

void put_key(std::string_view key, std::string_view value) {
  std::string v(value);
  KEY_STORE("PUT", key, v);
}
std::string get_key(std::string_view key, std::size_t len) {
  // The blanks set the length of the answer: with len 256, a stored value of 90 characters comes
  // back padded to 256.
  std::string v(len, ' ');
  KEY_STORE("GET", key, v);
  return v;
}

void TEXT_STORE(std::string_view op, std::string_view tag, std::vector<std::string>& lines, int n_in,
                int& n_out, int& status) {
  auto& s = program_stores;
  status = 0;
  // Operations are accepted in any case here, whereas KEY_STORE needs them in capitals.
  const std::string o = upper(op.substr(0, 10));
  const std::string_view t = trimmed(tag.substr(0, std::min(tag.size(), TEXT_TAG_LEN)));
  // A blank tag selects all lines for CLEAR, GET and PRINT; APPEND stores it as a blank tag.
  const bool all = t.empty();
  if (o == "CLEAR") {
    std::vector<std::string> tags, texts;
    if (!all)
      for (std::size_t i = 0; i < s.tags.size(); ++i)
        if (trimmed(s.tags[i]) != t) {
          tags.push_back(s.tags[i]);
          texts.push_back(s.texts[i]);
        }
    s.tags = std::move(tags);
    s.texts = std::move(texts);
  } else if (o == "APPEND") {
    for (int i = 0; i < n_in; ++i) {
      // Lines added before the limit stay: with 118 stored, appending 5 keeps the first two and
      // returns -1.
      if (static_cast<int>(s.texts.size()) >= MAX_TEXT_LINES) {
        status = -1;
        break;
      }
      s.tags.push_back(fit(t, TEXT_TAG_LEN));
      // When n_in exceeds the size of lines, the surplus entries are stored as blank lines.
      s.texts.push_back(fit(i < static_cast<int>(lines.size()) ? lines[i] : std::string(), TEXT_LINE_LEN));
    }
  } else if (o == "GET") {
    n_out = 0;
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
      if (!all && trimmed(s.tags[i]) != t) continue;
      // Tested only once another matching line is found, so a result that exactly fills the array
      // keeps status 0.
      if (n_out >= n_in || n_out >= static_cast<int>(lines.size())) {
        status = -1;
        break;
      }
      lines[n_out] = fit(s.texts[i], lines[n_out].size());
      ++n_out;
    }
  } else if (o == "PRINT") {
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
      if (!all && trimmed(s.tags[i]) != t) continue;
      const std::string_view text = trimmed(s.texts[i]);
      std::string record(1, ' ');
      record += text.empty() ? std::string_view(" ") : text;
      (void)fio::write_line(s.listing_unit, record);
    }
  }
}

void STD_UNITS(int option, int& input_unit, int& listing_unit) {
  if (option == 1) {
    program_stores.input_unit = input_unit;
    program_stores.listing_unit = listing_unit;
  } else if (option == 2) {
    input_unit = program_stores.input_unit;
    listing_unit = program_stores.listing_unit;
  }
}

void PROGRAM_ID_STORE(std::string_view op, std::string& id) {
  if (!op.empty() && (op[0] == 'P' || op[0] == 'p')) {
    if (trimmed_length(id) > 0) program_stores.program_id = fit(id, 20);
  } else {
    id = fit(program_stores.program_id, id.size());
  }
}

bool RUN_MODE() {
  auto& s = program_stores;
  if (s.batch_state != 0) return s.batch_state == 1;
  // Not batch is the starting answer; a single match among the arguments or the BATCH key turns it
  // into 1. Later changes to either have no effect, as the state is no longer 0.
  s.batch_state = 2;
  const std::pair<const char*, const char*> asks[] = {
      {"RUN-MODE", "BATCH"}, {"BATCH", "ON"}, {"INTERFACE", "LINE"}, {"INTER", "LINE"}};
  for (const auto& [name, want] : asks) {
    std::string v;
    int status = 0;
    GetArgValue(name, v, status, 10);
    UPCASE(v);
    if (v == fit(want, 10)) s.batch_state = 1;
  }
  std::string key = get_key("BATCH", 10);
  UPCASE(key);
  if (key == fit("ON", 10)) s.batch_state = 1;
  return s.batch_state == 1;
}

}  // namespace kelvo::services
