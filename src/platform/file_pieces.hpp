// Reading a file a piece at a time at chosen places, for files that may be far too
// large to hold whole: a write-ahead log can be gigabytes, most of it a hole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace pelmora {

class FilePieces {
 public:
  // The file opened for reading, never through a link in its place; nullopt when
  // it can't be.
  static std::optional<FilePieces> open(const std::filesystem::path& file);

  FilePieces(FilePieces&&) noexcept;
  FilePieces& operator=(FilePieces&&) noexcept;
  ~FilePieces();

  std::uint64_t size() const { return size_; }
  // Fills `into` with the bytes from `offset`; false when they couldn't all be read.
  bool read(std::uint64_t offset, std::span<char> into) const;
  // The first place at or after `offset` that may hold something other than zeros:
  // the holes of a sparse file are passed over without reading them. `size()` when
  // nothing but a hole follows.
  std::uint64_t data_from(std::uint64_t offset) const;

 private:
  struct Handle;
  FilePieces(std::unique_ptr<Handle> handle, std::uint64_t size);
  std::unique_ptr<Handle> handle_;
  std::uint64_t size_ = 0;
};

}  // namespace pelmora
