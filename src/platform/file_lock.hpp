// A lock one program holds on a file while it works on what the file stands for,
// released by the system when the program ends, however it ends. The holder's
// process id is kept in the file, so another program can say who has it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

namespace pelmora {

struct LockHeld {
  // The holder's process id, when the file says it.
  std::optional<std::int64_t> pid;
};

class FileLock {
 public:
  // Takes the lock without waiting, creating the file if needed. LockHeld when
  // another holder has it (another program, or another FileLock of this one).
  static std::expected<FileLock, LockHeld> take(const std::filesystem::path& file);

  FileLock(FileLock&&) noexcept;
  FileLock& operator=(FileLock&&) noexcept;
  ~FileLock();

  // Gives the lock up and takes its file away, so finished work leaves no file.
  void release_and_remove();

 private:
  struct Handle;
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace pelmora
