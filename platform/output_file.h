#pragma once
// The file a download writes: created new inside its directory (never
// through a link, never over an existing file), given its full size before
// any byte arrives, and written at positions from several threads at once.
// Paths are GBK texts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class OutputFile {
 public:
  // Creates the file with its length `size` (the file reads as zeros where
  // nothing has been written yet). On Linux the blocks are not reserved: the
  // file is sparse and fills as bytes arrive, after a check that the disk
  // has room for it; on Windows the system gives it its length without
  // writing it (a sparse file where the file system has them). nullptr when
  // the file exists (a link of that name counts as existing), the size is
  // negative, the disk cannot take it or the directory is not writable; no
  // file is left behind then. A size of 0 makes an empty file.
  // On POSIX systems nobody but the owner may write the file (0644, and
  // 0600 with `ownerOnly`, less what the umask takes); on Windows the
  // folder's permissions apply, and with `ownerOnly` the file's only access
  // entry is the user's own.
  // With `reason`, a failure puts the system's own words for it there (GBK).
  static std::unique_ptr<OutputFile> create(const std::string& path, int64_t size, bool ownerOnly = false,
                                            std::string* reason = nullptr);

  // Opens an existing regular file of exactly `size` bytes to write on into
  // it (a download continued from its partial file). nullptr when nothing is
  // there, when the name is a link or anything but a regular file, when its
  // size differs, or when it is not the user's own (isOwnPrivateFile).
  static std::unique_ptr<OutputFile> openExisting(const std::string& path, int64_t size);

  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all bytes at `position`; false on failure. Safe from several
  // threads for ranges that do not overlap.
  bool writeAt(int64_t position, std::string_view bytes);

  int64_t size() const { return size_; }

 private:
  OutputFile(intptr_t handle, int64_t size) : handle_(handle), size_(size) {}
  intptr_t handle_;
  int64_t size_;
};

// Whether `path` names (without following a final link) a regular file
// that the current user owns, with one link, and that nobody else may write
// (no write bit for its group or others; on Windows its owner is the
// user's account). What another user may have put or changed in a shared
// folder is no download of this user's to continue.
bool isOwnPrivateFile(const std::string& path);

// The size of whatever exists at `path` (without following a final link);
// nullopt when nothing does.
std::optional<int64_t> existingFileSize(const std::string& path);

// Whether the regular file at `path` has a hole: a range below its size that
// was never written and holds no blocks (a sparse file a downloader made at
// its full size and had not filled). Linux asks SEEK_HOLE, Windows the
// file's allocated ranges. False when there is none, when the system cannot
// tell (a file system without holes), or when nothing readable is there.
bool hasHoles(const std::string& path);

}  // namespace platform
