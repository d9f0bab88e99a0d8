#pragma once
// The scratch folder of a test program and guards that put the working folder back and take a
// case's own folder away again. Standard library only, so that tests of any folder can use it.
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kelvo::fio::test_support {

// The folder a test program run by itself writes into: the one ctest gives it (<program>.work
// beside the program in the build tree) where that exists, else the working folder the program
// started in. Taken before any case can change the working folder.
inline std::filesystem::path own_scratch_folder() {
  std::error_code ec;
  std::filesystem::path w = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    w += ".work";
    if (std::filesystem::is_directory(w, ec)) return w;
  }
  return std::filesystem::current_path();
}
inline const std::filesystem::path own_scratch = own_scratch_folder();

// The scratch folder of the test program: $KELVO_TEST_WORKDIR, which ctest sets, or
// own_scratch when the program runs by itself. Never the temporary folder of the system: a
// test run leaves nothing behind outside its build tree, wherever it was started from.
inline std::filesystem::path work_root() {
  const char* w = std::getenv("KELVO_TEST_WORKDIR");
  return (w != nullptr && *w != '\0') ? std::filesystem::absolute(std::filesystem::path(w)) : own_scratch;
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
