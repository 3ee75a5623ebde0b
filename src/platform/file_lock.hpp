// A lock one program holds on a file while it works on what the file stands for,
// released by the system when the program ends, however it ends. The holder's
// process id is kept in the file, so another program can say who has it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace pelmora {

// Why a lock wasn't taken: another holder has it, or, with `problem`, the file
// couldn't be used at all.
struct LockHeld {
  // The holder's process id, when the file says it.
  std::optional<std::int64_t> pid;
  // What stood in the way when it wasn't another holder ("Permission denied").
  std::optional<std::string> problem;
};

class FileLock {
 public:
  // Takes the lock without waiting, creating the file if needed. LockHeld when
  // another holder has it (another program, or another FileLock of this one). A
  // name that isn't a lock file of its own (a link, or a file with other names) is
  // taken away and a file made in its place: nothing it leads to is opened.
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
