#pragma once
// The scratch folder of a test program and guards that put the working folder back and take a
// case's own folder away again. Standard library only, so that tests of any folder can use it.
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kelvo::fio::test_support {

// The working folder the program started in, taken before any case can change it.
inline const std::filesystem::path start_folder = std::filesystem::current_path();

// The scratch folder of the test program: $KELVO_TEST_WORKDIR, which ctest sets, or the folder
// the program was started in when it runs by itself. Never the temporary folder of the system:
// a test run leaves nothing behind outside its build tree.
inline std::filesystem::path work_root() {
  const char* w = std::getenv("KELVO_TEST_WORKDIR");
  return (w != nullptr && *w != '\0') ? std::filesystem::absolute(std::filesystem::path(w)) : start_folder;
}

// A fresh folder that goes away with the guard, also when the case ends on a failed assertion.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::filesystem::path p) : path_(std::move(p)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The working folder of the moment, set back when the guard goes: a case may change into its
// folder without moving the cases after it.
class KeepWorkingFolder {
 public:
  KeepWorkingFolder() : old_(std::filesystem::current_path()) {}
  ~KeepWorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  KeepWorkingFolder(const KeepWorkingFolder&) = delete;
  KeepWorkingFolder& operator=(const KeepWorkingFolder&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace kelvo::fio::test_support
