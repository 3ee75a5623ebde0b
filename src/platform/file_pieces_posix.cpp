// pread at an offset, and lseek's SEEK_DATA to step over holes, on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_pieces.hpp"

namespace pelmora {

struct FilePieces::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

FilePieces::FilePieces(std::unique_ptr<Handle> handle, std::uint64_t size)
    : handle_(std::move(handle)), size_(size) {}
FilePieces::FilePieces(FilePieces&&) noexcept = default;
FilePieces& FilePieces::operator=(FilePieces&&) noexcept = default;
FilePieces::~FilePieces() = default;

std::optional<FilePieces> FilePieces::open(const std::filesystem::path& file) {
  auto handle = std::make_unique<Handle>();
  handle->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (handle->fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(handle->fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FilePieces(std::move(handle), static_cast<std::uint64_t>(st.st_size));
}

bool FilePieces::read(std::uint64_t offset, std::span<char> into) const {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n =
        ::pread(handle_->fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint64_t FilePieces::data_from(std::uint64_t offset) const {
  if (offset >= size_) return size_;
  const off_t next = ::lseek(handle_->fd, static_cast<off_t>(offset), SEEK_DATA);
  // ENXIO: only a hole from here to the end. A file system that can't tell has no
  // holes to skip.
  if (next < 0) return errno == ENXIO ? size_ : offset;
  return static_cast<std::uint64_t>(next);
}

}  // namespace pelmora
