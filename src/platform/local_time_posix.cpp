// Local time on Linux.
#include <time.h>

#include <array>

#include "platform/local_time.hpp"

namespace pelmora {

std::string local_time_hms() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  std::array<char, 16> buf{};
  const auto n = strftime(buf.data(), buf.size(), "%H:%M:%S", &local);
  return std::string(buf.data(), n);
}

}  // namespace pelmora
