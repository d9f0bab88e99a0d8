// The folders' libraries as their code has them: each CMakeLists.txt declares exactly the
// folders its library's code includes, and the top-level CMakeLists.txt adds every folder after
// the folders it uses (a folder uses only folders below it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = KELVO_SOURCE_DIR;

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool name_char(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// The name of lower-case letters and '_' that starts at text[at].
std::string name_at(const std::string& text, std::size_t at) {
  std::size_t e = at;
  while (e < text.size() && name_char(text[e])) ++e;
  return text.substr(at, e - at);
}

// The text between the '(' that ends `head` and its ')', for every `head` in text.
std::vector<std::string> call_bodies(const std::string& text, const std::string& head) {
  std::vector<std::string> bodies;
  for (std::size_t p = text.find(head); p != std::string::npos; p = text.find(head, p + 1)) {
    if (p > 0 && name_char(text[p - 1])) continue;
    const std::size_t open = p + head.size();
    const std::size_t close = text.find(')', open);
    if (close == std::string::npos) break;
    bodies.push_back(text.substr(open, close - open));
  }
  return bodies;
}

// The library folders in the order the top-level CMakeLists.txt adds them.
std::vector<std::string> folder_order() {
  std::vector<std::string> order;
  for (const std::string& body : call_bodies(text_of(source_dir / "CMakeLists.txt"), "add_subdirectory(")) {
    const std::string folder = name_at(body, 0);
    if (folder != body) continue;  // cmake/tests and the like
    const std::string lists = text_of(source_dir / folder / "CMakeLists.txt");
    if (!call_bodies(lists, "kelvo_library(" + folder).empty()) order.push_back(folder);
  }
  return order;
}

// Folders (other than its own) that the library sources of `folder` include.
std::set<std::string> included_folders(const std::string& folder, const std::set<std::string>& folders) {
  const std::string inc = "#include \"";
  std::set<std::string> used;
  for (const auto& e : fs::directory_iterator(source_dir / folder)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    const std::string t = text_of(e.path());
    for (std::size_t p = t.find(inc); p != std::string::npos; p = t.find(inc, p + 1)) {
      const std::string name = name_at(t, p + inc.size());
      if (t.compare(p + inc.size() + name.size(), 1, "/") == 0 && name != folder && folders.count(name))
        used.insert(name);
    }
  }
  return used;
}

// Folders whose libraries the CMakeLists.txt of `folder` declares for kelvo_<folder>: in its
// kelvo_library(...) call and in target_link_libraries(kelvo_<folder> ...).
std::set<std::string> declared_folders(const std::string& folder, const std::set<std::string>& folders) {
  const std::string t = text_of(source_dir / folder / "CMakeLists.txt");
  std::vector<std::string> bodies = call_bodies(t, "kelvo_library(");
  for (const std::string& b : call_bodies(t, "target_link_libraries(")) bodies.push_back(b);
  std::set<std::string> declared;
  for (const std::string& body : bodies) {
    // only the calls for this folder's library
    const std::string first = name_at(body, 0);
    if (first != folder && first != "kelvo_" + folder) continue;
    for (std::size_t p = body.find("kelvo_"); p != std::string::npos; p = body.find("kelvo_", p + 1)) {
      if (p > 0 && name_char(body[p - 1])) continue;
      const std::string name = name_at(body, p + 6);
      if (name != folder && folders.count(name)) declared.insert(name);
    }
  }
  return declared;
}

std::string listed(const std::set<std::string>& s) {
  std::string r;
  for (const auto& f : s) r += (r.empty() ? "" : " ") + f;
  return r.empty() ? "(none)" : r;
}

}  // namespace

TEST(Layers, EachLibraryDeclaresWhatItsCodeIncludesAndComesAfterIt) {
  const std::vector<std::string> order = folder_order();
  ASSERT_GE(order.size(), 10u);
  EXPECT_EQ(order.front(), "platform");
  const std::set<std::string> folders(order.begin(), order.end());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::string& f = order[k];
    SCOPED_TRACE(f);
    const auto used = included_folders(f, folders);
    EXPECT_EQ(listed(declared_folders(f, folders)), listed(used));
    for (const auto& u : used) {
      const auto at = std::find(order.begin(), order.end(), u) - order.begin();
      EXPECT_LT(static_cast<std::size_t>(at), k) << f << " uses " << u << ", which is added after it";
    }
  }
}
