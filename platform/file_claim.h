#pragma once
// A temporary file marked as in use by this process for as long as it runs,
// so that a later run can tell a file left behind by a killed run (no live
// process claims it) from one another run is still writing. Linux: an flock
// on the file, which the system drops when the process ends, however it
// ends. Windows: an open handle that shares reading, writing and deleting;
// a file that any process holds open cannot be opened without sharing.
#include <cstdint>
#include <string>

namespace platform {

class FileClaim {
 public:
  FileClaim() = default;
  // Creates the file (GBK path) if it is not there and claims it; held()
  // tells whether that worked.
  explicit FileClaim(const std::string& path);
  ~FileClaim();
  FileClaim(FileClaim&& other) noexcept;
  FileClaim& operator=(FileClaim&& other) noexcept;
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  bool held() const;
  // Gives up the claim (the file stays).
  void release();

 private:
  // The file descriptor (Linux) or HANDLE (Windows); -1 when none.
  intptr_t handle_ = -1;
};

// Deletes the file unless a live process claims it or holds it open (on
// Linux: claims it). False when it is claimed, missing or cannot be deleted.
bool deleteUnclaimed(const std::string& path);

}  // namespace platform
