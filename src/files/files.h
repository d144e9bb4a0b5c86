// SPDX-License-Identifier: GPL-3.0-or-later
// Small file helpers shared by the readers and writers of the game's data files. Numbers are read
// and written byte by byte, little-endian; files rewritten whole go through a temporary file and a
// rename, so a crash leaves the old file or the new one, never half of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvalen::console {

// The whole file, or its first `limit` bytes when it is longer; nothing when it cannot be read,
// and then `why` (when given) holds the system's reason ("No such file or directory", "Is a
// directory", "Permission denied", ...). A reader of a format asks for what the format can hold
// (and one byte more, to tell a longer file), so a file of any size costs no more than one of the
// right size.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                  std::string* why = nullptr,
                                                  size_t limit = SIZE_MAX);

// As ReadFileBytes, from byte `offset` on: at most `limit` bytes, fewer when the file ends sooner
// (none when it ends before the offset). For a record in the middle of a file.
std::optional<std::vector<uint8_t>> ReadFileBytesAt(const std::filesystem::path& path,
                                                    uint64_t offset, size_t limit,
                                                    std::string* why = nullptr);

// Where a write of a file's name goes, decided before anything is written. A missing file is made;
// a regular file is written with its mode kept, unless it is read-only (no write permission at
// all); a symbolic link is written through to what it names only when that is a regular file the
// player owns. Anything else (a folder, a device, a FIFO, a link to something else) is refused.
struct WriteTarget {
  std::filesystem::path path;  // the file to write: the name, or the file a link names
  bool exists = false;         // a file is there, with this mode
  unsigned mode = 0;
  std::string refusal;  // why nothing may be written; empty when the write may go on
};
WriteTarget ResolveWriteTarget(const std::filesystem::path& path);

// Writes data to a temporary file beside the file (beside a link's target, for a link) with the
// file's mode, flushes it to disk and renames it over the file. Returns an empty string on
// success, else what went wrong or why the file was refused (the old file then stays as it was).
// Temporary files of path left more than a minute ago by a write that was cut off (a crash, a
// kill) are removed after the rename.
std::string WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> data);

// Writes data at offset into an existing file (created when missing), leaving every other byte as
// it was; the file is chosen as ResolveWriteTarget says. Returns an empty string on success, else
// what went wrong or why the file was refused.
std::string WriteBytesAt(const std::filesystem::path& path, uint64_t offset,
                         std::span<const uint8_t> data);

// An advisory lock (flock) on a lock file beside path (.KORVALEN.WIN.lock beside KORVALEN.WIN),
// held while the object lives, so that two games in one folder take turns at a read, merge and
// write of one file. Where the lock file cannot be made (a folder that cannot be written) nothing
// is locked and the caller goes on as it would without a lock. The lock file stays: removing it
// could let a third game lock a new file while another still holds the old one.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Whether the lock is held (false where no lock file could be made).
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What a platform adds to every whole write: called once a write above has reached the folder (the
// rename done, or the bytes written and flushed) and before the write returns, with the file's
// path. A platform whose folder lives elsewhere as well saves it there (the browser tab's, in
// IndexedDB), so that the game goes on only once its file is kept. An empty string is success;
// anything else is the write's failure, as the caller sees every other. None is set at the start.
using WrittenHook = std::function<std::string(const std::filesystem::path& path)>;
void SetWrittenHook(WrittenHook hook);

// --- A test seam: faults of the disk, made on purpose ---
// The steps of a write above at which an injected fault strikes, and the reads (kRead).
enum class FileStep { kOpen, kWrite, kSync, kRename, kRead };
// The next `times` times a write of this layer reaches `step`, the step fails with `error` just as
// its system call would (ENOSPC: the disk is full; EROFS or EACCES: the folder cannot be written;
// EIO), and the layer handles it as it handles a real failure. At kWrite, `bytesFirst` bytes still
// go through before the failure, as when a disk fills up in the middle of a file. For tests only:
// the game never calls it.
void InjectFileFault(FileStep step, int error, int times = 1, size_t bytesFirst = 0);
// Takes back every fault not yet struck.
void ClearFileFaults();

// A data file in folder under its fixed name, or a copy whose name differs only in case
// (korvalen.ans, as copied from an old disk). The fixed name when neither exists.
std::filesystem::path FindDataFile(const std::filesystem::path& folder, const std::string& name);

inline uint16_t ReadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace korvalen::console
