// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <utility>

namespace korvalen::console {

namespace fs = std::filesystem;

namespace {
bool Strikes(FileStep step);
}  // namespace

std::optional<std::vector<uint8_t>> ReadFileBytesAt(const fs::path& path, uint64_t offset,
                                                    size_t limit, std::string* why) {
  auto fail = [&](int error) -> std::optional<std::vector<uint8_t>> {
    if (why != nullptr) *why = std::strerror(error);
    return std::nullopt;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return fail(ec.value());
  if (fs::is_directory(status)) return fail(EISDIR);
  if (!fs::is_regular_file(status)) {
    if (why != nullptr) *why = "not a regular file";
    return std::nullopt;
  }
  if (Strikes(FileStep::kRead)) return fail(errno);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // Only what the file holds up to the limit is ever held in memory.
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  while (data.size() < limit) {
    const ssize_t got = ::pread(fd, buffer, std::min(sizeof buffer, limit - data.size()),
                                static_cast<off_t>(offset + data.size()));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(error);
    }
    data.insert(data.end(), buffer, buffer + got);
  }
  ::close(fd);
  return data;
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const fs::path& path, std::string* why,
                                                  size_t limit) {
  return ReadFileBytesAt(path, 0, limit, why);
}

namespace {
std::string ErrnoText() {
  return std::strerror(errno);
}

// The fault a test has asked for; none while times is 0. The game has one thread.
struct FileFault {
  FileStep step = FileStep::kOpen;
  int error = 0;
  int times = 0;
  size_t bytesFirst = 0;
};
FileFault fault;

WrittenHook writtenHook;

std::string Written(const fs::path& path) {
  return writtenHook ? writtenHook(path) : std::string();
}

// True (with errno set) when an injected fault strikes this step now.
bool Strikes(FileStep step) {
  if (fault.times <= 0 || fault.step != step) return false;
  if (step == FileStep::kWrite && fault.bytesFirst > 0) return false;
  --fault.times;
  errno = fault.error;
  return true;
}

// How much of `wanted` bytes a write may take before an injected fault strikes.
size_t WriteAllowance(size_t wanted) {
  if (fault.times <= 0 || fault.step != FileStep::kWrite || fault.bytesFirst == 0) return wanted;
  const size_t allowed = std::min(wanted, fault.bytesFirst);
  fault.bytesFirst -= allowed;
  return allowed;
}

int OpenForWrite(const char* path, int flags) {
  if (Strikes(FileStep::kOpen)) return -1;
  return ::open(path, flags, 0644);
}

ssize_t WriteSome(int fd, const uint8_t* data, size_t size, const off_t* offset) {
  if (Strikes(FileStep::kWrite)) return -1;
  const size_t allowed = WriteAllowance(size);
  return offset ? ::pwrite(fd, data, allowed, *offset) : ::write(fd, data, allowed);
}

int Sync(int fd) {
  if (Strikes(FileStep::kSync)) return -1;
  return ::fsync(fd);
}

int Rename(const char* from, const char* to) {
  if (Strikes(FileStep::kRename)) return -1;
  return ::rename(from, to);
}

bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = WriteSome(fd, data.data() + done, data.size() - done, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Temporary files of this name that a write cut off by a crash or a kill left behind. A write
// under way takes well under a minute, so an older one belongs to no write any more, not even to
// another game's in the same folder.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) continue;
    std::error_code timeError;
    const auto written = fs::last_write_time(it->path(), timeError);
    if (!timeError && now - written > std::chrono::minutes(1) && it->is_regular_file(timeError)) {
      fs::remove(it->path(), timeError);
    }
  }
}
}  // namespace

WriteTarget ResolveWriteTarget(const fs::path& path) {
  WriteTarget target;
  target.path = path;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) target.refusal = ErrnoText();
    return target;  // a new file
  }
  if (S_ISLNK(status.st_mode)) {
    // Someone who prepared the folder may have pointed the name anywhere (at the player's
    // ~/.bashrc): a link is only followed to a regular file the player owns.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
      target.refusal = "it is a link to nothing that can be written";
      return target;
    }
    if (!S_ISREG(named.st_mode)) {
      target.refusal = "it is a link to something that is not a regular file";
      return target;
    }
    if (named.st_uid != ::geteuid()) {
      target.refusal = "it is a link to a file that is not yours";
      return target;
    }
    std::error_code ec;
    target.path = fs::canonical(path, ec);
    if (ec) {
      target.path = path;
      target.refusal = ec.message();
      return target;
    }
    status = named;
  } else if (S_ISDIR(status.st_mode)) {
    target.refusal = std::strerror(EISDIR);
    return target;
  } else if (!S_ISREG(status.st_mode)) {
    target.refusal = "it is not a regular file";
    return target;
  }
  // A file the player made read-only stays as it is, even where the folder would let it be
  // replaced (and even for the superuser, whom the permissions do not stop).
  if ((status.st_mode & 0222) == 0 || ::access(target.path.c_str(), W_OK) != 0) {
    target.refusal = (status.st_mode & 0222) == 0 ? "the file is read-only" : ErrnoText();
    return target;
  }
  target.exists = true;
  target.mode = status.st_mode & 0777;
  return target;
}

void InjectFileFault(FileStep step, int error, int times, size_t bytesFirst) {
  fault = FileFault{step, error, times, bytesFirst};
}

void SetWrittenHook(WrittenHook hook) {
  writtenHook = std::move(hook);
}

void ClearFileFaults() {
  fault = FileFault{};
}

std::string WriteFileAtomically(const fs::path& name, std::span<const uint8_t> data) {
  const WriteTarget target = ResolveWriteTarget(name);
  if (!target.refusal.empty()) return target.refusal;
  const fs::path& path = target.path;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::random_device seed;
  // Built by appending: GCC 12 warns falsely (-Wrestrict, its bug 105329) on "." + a string.
  std::string tempName = ".";
  tempName += path.filename().string();
  tempName += '.';
  tempName += std::to_string(seed() % 1000000);
  tempName += ".tmp";
  const fs::path temp = folder / tempName;
  const int fd = OpenForWrite(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
  if (fd < 0) return ErrnoText();
  // The new file keeps the mode of the one it replaces.
  if ((target.exists && ::fchmod(fd, target.mode) != 0) || !WriteAll(fd, data) || Sync(fd) != 0) {
    const std::string why = ErrnoText();
    ::close(fd);
    ::unlink(temp.c_str());
    return why;
  }
  if (::close(fd) != 0) {
    const std::string why = ErrnoText();
    ::unlink(temp.c_str());
    return why;
  }
  if (Rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = ErrnoText();
    ::unlink(temp.c_str());
    return why;
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  RemoveStaleTemporaries(folder, path.filename().string());
  return Written(path);
}

std::string WriteBytesAt(const fs::path& name, uint64_t offset, std::span<const uint8_t> data) {
  const WriteTarget target = ResolveWriteTarget(name);
  if (!target.refusal.empty()) return target.refusal;
  // No link is followed and nothing waits for a reader: should the name have changed since it was
  // looked at, the write is refused below rather than going anywhere else.
  const int fd =
      OpenForWrite(target.path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrnoText();
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return "it is not a regular file";
  }
  size_t done = 0;
  while (done < data.size()) {
    const auto at = static_cast<off_t>(offset + done);
    const ssize_t n = WriteSome(fd, data.data() + done, data.size() - done, &at);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = ErrnoText();
      ::close(fd);
      return why;
    }
    done += static_cast<size_t>(n);
  }
  if (Sync(fd) != 0) {
    const std::string why = ErrnoText();
    ::close(fd);
    return why;
  }
  if (::close(fd) != 0) return ErrnoText();
  return Written(target.path);
}

FileLock::FileLock(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Appended: GCC 12 warns falsely (-Wrestrict, its bug 105329) on "." + a string.
  std::string lockName = ".";
  lockName += path.filename().string();
  lockName += ".lock";
  const fs::path lock = folder / lockName;
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  // One that another player made may still be opened for reading, which is enough for a lock.
  if (fd_ < 0) fd_ = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return;
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // The other game holds it for a few milliseconds. One that does not let go (stopped in the
  // middle of its save) does not hold this one up for long: after a while it goes on unlocked.
  constexpr int kTries = 1000;
  constexpr timespec kPause{0, 10'000'000};  // 10 ms, ten seconds in all
  for (int i = 0; i < kTries; ++i) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    ::nanosleep(&kPause, nullptr);
  }
  ::close(fd_);
  fd_ = -1;
}

FileLock::~FileLock() {
  // Closing the file lets the lock go.
  if (fd_ >= 0) ::close(fd_);
}

fs::path FindDataFile(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = folder / name;
  if (fs::exists(exact, ec)) return exact;
  auto lower = [](std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  };
  const std::string wanted = lower(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == wanted) return it->path();
  }
  return exact;
}

}  // namespace korvalen::console
