// Local time on Linux.
#include <time.h>

#include <array>
#include <cmath>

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

namespace {

std::string local_time_of(double unix_s, const char* format) {
  // Far beyond any arrival: a time_t out of range would be undefined.
  if (!std::isfinite(unix_s) || std::fabs(unix_s) > 1e15) return "–";
  const auto when = static_cast<time_t>(std::floor(unix_s));
  tm local{};
  if (!localtime_r(&when, &local)) return "–";
  std::array<char, 16> buf{};
  const auto n = strftime(buf.data(), buf.size(), format, &local);
  return std::string(buf.data(), n);
}

}  // namespace

std::string local_time_hm(double unix_s) {
  return local_time_of(unix_s, "%H:%M");
}

std::string local_time_hms(double unix_s) {
  return local_time_of(unix_s, "%H:%M:%S");
}

}  // namespace pelmora
