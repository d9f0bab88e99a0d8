// The folders' libraries as their code has them: each CMakeLists.txt declares exactly the
// folders its library's code includes, and the top-level CMakeLists.txt adds every folder after
// the folders it uses (a folder uses only folders below it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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

// The library folders in the order the top-level CMakeLists.txt adds them.
std::vector<std::string> folder_order() {
  const std::string top = text_of(source_dir / "CMakeLists.txt");
  const std::regex add(R"(add_subdirectory\(([a-z_]+)\))");
  std::vector<std::string> order;
  for (std::sregex_iterator m(top.begin(), top.end(), add), end; m != end; ++m) {
    const std::string folder = (*m)[1];
    if (text_of(source_dir / folder / "CMakeLists.txt").find("kelvo_library(" + folder) != std::string::npos)
      order.push_back(folder);
  }
  return order;
}

// Folders (other than its own) that the library sources of `folder` include.
std::set<std::string> included_folders(const std::string& folder, const std::set<std::string>& folders) {
  const std::regex inc(R"(#include\s+"([a-z_]+)/)");
  std::set<std::string> used;
  for (const auto& e : fs::directory_iterator(source_dir / folder)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    const std::string t = text_of(e.path());
    for (std::sregex_iterator m(t.begin(), t.end(), inc), end; m != end; ++m)
      if ((*m)[1] != folder && folders.count((*m)[1])) used.insert((*m)[1]);
  }
  return used;
}

// Folders whose libraries the CMakeLists.txt of `folder` declares for kelvo_<folder>: in its
// kelvo_library(...) call and in target_link_libraries(kelvo_<folder> ...).
std::set<std::string> declared_folders(const std::string& folder, const std::set<std::string>& folders) {
  const std::string t = text_of(source_dir / folder / "CMakeLists.txt");
  const std::regex call("(kelvo_library\\(" + folder + "\\b|target_link_libraries\\(kelvo_" + folder +
                        "\\b)[^)]*\\)");
  const std::regex lib(R"(\bkelvo_([a-z_]+))");
  std::set<std::string> declared;
  for (std::sregex_iterator c(t.begin(), t.end(), call), end; c != end; ++c) {
    const std::string body = c->str().substr(c->str().find('(') + 1);
    for (std::sregex_iterator m(body.begin(), body.end(), lib), e2; m != e2; ++m)
      if ((*m)[1] != folder && folders.count((*m)[1])) declared.insert((*m)[1]);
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
