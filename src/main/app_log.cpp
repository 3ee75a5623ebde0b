// Log lines and their bound.
#include "main/app_log.hpp"

#include <array>

namespace pelmora {

std::string log_line(std::time_t now, std::string_view text) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  std::array<char, 16> stamp{};
  const std::size_t n = std::strftime(stamp.data(), stamp.size(), "%H:%M:%S", &local);
  std::string line(stamp.data(), n);
  line += "  ";
  line += text;
  return line;
}

void append_log_line(std::vector<std::string>& log, std::string line) {
  log.push_back(std::move(line));
  if (log.size() >= log_trim_at) {
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log_trim_count));
  }
}

}  // namespace pelmora
