// The window's "Log": time-stamped lines, bounded by dropping the oldest in one step.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

inline constexpr std::size_t log_trim_at = 2001;
inline constexpr std::size_t log_trim_count = 500;

// "{time}  {text}" with the local time as "%H:%M:%S".
std::string log_line(std::time_t now, std::string_view text);

// Appends; reaching log_trim_at lines drops the oldest log_trim_count at once.
void append_log_line(std::vector<std::string>& log, std::string line);

}  // namespace pelmora
