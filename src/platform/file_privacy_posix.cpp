// A file's mode bits on Linux.
#include <sys/stat.h>

#include "platform/file_privacy.hpp"

namespace pelmora {

bool others_may_read(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace pelmora
