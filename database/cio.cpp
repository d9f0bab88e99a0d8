// CIO: the positioned system I/O under the direct-access files of the database library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "database/detail.hpp"
#include "database/file_layer.hpp"

namespace kelvo::database {

namespace {
constexpr std::size_t kMaxNameLength = 512;

struct CioState {
  std::vector<char> swap;  // swap flag per handle; grown as handles are opened
};
CioState cio;

void set_swap(int handle, bool on) {
  if (handle < 0) return;
  const auto h = static_cast<std::size_t>(handle);
  if (h >= cio.swap.size()) cio.swap.resize(std::max<std::size_t>(h + 1, 100), 0);
  cio.swap[h] = on ? 1 : 0;
}

void reverse_word_bytes(std::span<std::int32_t> words) {
  for (auto& w : words) {
    auto u = static_cast<std::uint32_t>(w);
    u = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
    w = static_cast<std::int32_t>(u);
  }
}
}  // namespace

bool cio_swap_flag(int handle) {
  return handle >= 0 && static_cast<std::size_t>(handle) < cio.swap.size() &&
         cio.swap[static_cast<std::size_t>(handle)] != 0;
}

void CIO_SET_SWAP(int handle, int flag) { set_swap(handle, flag != 0); }

void CIO_OPEN(int mode, int& errnum, int& handle, long long& size_words, std::string_view name) {
  const std::string path = detail::trim_right(name);
  handle = -1;
  size_words = 0;
  if (path.size() > kMaxNameLength) {
    errnum = 0;
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case ST_NEW: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case ST_OLD: flags |= O_RDWR; break;
    case ST_UNKNOWN: flags |= O_RDWR | O_CREAT; break;
    case ST_SCRATCH: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case ST_READ: flags |= O_RDONLY; break;
    default: errnum = EINVAL; return;
  }
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    errnum = errno;
    return;
  }
  // A scratch file loses its name at once: it disappears when closed, and also when the run
  // ends without closing it, so no stale scratch file can block a later run.
  if (mode == ST_SCRATCH) (void)::unlink(path.c_str());
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    errnum = errno;
    ::close(fd);
    return;
  }
  errnum = 0;
  handle = fd;
  size_words = static_cast<long long>(end) / 4;
  set_swap(fd, false);
}

void CIO_CLOSE(int handle, int& errnum, int& status) {
  set_swap(handle, false);
  if (::close(handle) != 0) {
    errnum = errno;
    status = -1;
    return;
  }
  errnum = 0;
  status = 0;
}

void CIO_COMMIT(int handle, int& errnum, int& status) {
  if (::fsync(handle) != 0) {
    errnum = errno;
    status = -1;
    return;
  }
  errnum = 0;
  status = 0;
}

void CIO_RENAME(std::string_view old_name, std::string_view new_name, int& errnum, int& status) {
  const std::string from = detail::trim_right(old_name);
  const std::string to = detail::trim_right(new_name);
  if (from.size() > kMaxNameLength || to.size() > kMaxNameLength) {
    status = -17;
    return;
  }
  if (::access(from.c_str(), F_OK) != 0) {
    status = errno == ENOENT ? 1 : 0;
    return;
  }
  if (::access(from.c_str(), W_OK) != 0) {
    errnum = errno;
    status = -18;
    return;
  }
  if (::access(to.c_str(), F_OK) == 0 && ::unlink(to.c_str()) != 0) {
    errnum = errno;
    status = -16;
    return;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    errnum = errno;
    status = -1;
    return;
  }
  errnum = 0;
  status = 0;
}

void CIO_TRANSFER(int handle, int direction, long long word_address, int count,
                  std::span<std::int32_t> buffer, int& errnum, int& words) {
  words = -1;
  const bool write = direction == 1;
  const int n = std::min(count, CIO_MAX_WORDS);
  if (n < 0 || static_cast<std::size_t>(n) > buffer.size() || word_address < 0) {
    errnum = EINVAL;
    return;
  }
  if (write && cio_swap_flag(handle)) {
    // A file in the other byte order is only read: a native write would mix both orders.
    errnum = EPERM;
    return;
  }
  const off_t offset = static_cast<off_t>(word_address) * 4;
  auto* bytes = reinterpret_cast<char*>(buffer.data());
  const std::size_t want = static_cast<std::size_t>(n) * 4;
  std::size_t done = 0;
  while (done < want) {
    const ssize_t r = write ? ::pwrite(handle, bytes + done, want - done, offset + static_cast<off_t>(done))
                            : ::pread(handle, bytes + done, want - done, offset + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      errnum = errno;
      return;  // a write that stops part-way is a failure, not a shorter success
    }
    if (r == 0) {
      if (write) {
        errnum = ENOSPC;
        return;
      }
      break;  // end of file
    }
    done += static_cast<std::size_t>(r);
  }
  if (!write && cio_swap_flag(handle)) reverse_word_bytes(buffer.first((done + 3) / 4));
  errnum = 0;
  words = static_cast<int>(done / 4);
}

}  // namespace kelvo::database
