/*
 * Reads whole files, writes them and finds data files by name, reporting failure through the
 * return value. Both writers return an empty string on success, else the system's error text. One
 * replaces a whole file through a temporary file and a rename, the other changes bytes in place;
 * both sync the file before reporting success.
 */
#include "console/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

namespace korvalen::console {

namespace fs = std::filesystem;

// An empty file gives an empty vector; nothing means it is no regular file or could not be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

namespace {
std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

std::string WriteFileAtomically(const fs::path& path, std::span<const uint8_t> data) {
  // The temporary file shares the target's folder because rename cannot cross file systems; a bare
  // name uses the current folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::random_device seed;
  const fs::path temp =
      folder / ("." + path.filename().string() + "." + std::to_string(seed() % 1000000) + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoText();
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (!WriteAll(fd, data) || ::fsync(fd) != 0) {
    // Taken before close and unlink, which may overwrite errno.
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
  if (::rename(temp.c_str(), path.c_str()) != 0) {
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
  return {};
}

// Without O_TRUNC, bytes outside the written range stay. This is not atomic: a failure midway
// leaves the earlier part written.
std::string WriteBytesAt(const fs::path& path, uint64_t offset, std::span<const uint8_t> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoText();
  size_t done = 0;
  while (done < data.size()) {
    // After 300 of 1000 bytes at offset 50, the next call writes 700 at 350.
    const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = ErrnoText();
      ::close(fd);
      return why;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const std::string why = ErrnoText();
    ::close(fd);
    return why;
  }
  if (::close(fd) != 0) return ErrnoText();
  return {};
}

// An exact name wins; otherwise ASCII case is ignored, and the first match in directory order is
// taken.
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
  // With no match, the caller gets the path as asked for, which may not exist.
  return exact;
}

}  // namespace korvalen::console
