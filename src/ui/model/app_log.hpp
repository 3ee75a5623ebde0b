// The window's "Log": time-stamped lines, repeats folded into one, bounded by
// dropping the oldest in one step.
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

// The text of the log's last line and how many times in a row it came.
struct LogRepeat {
  std::string text;
  std::size_t count = 0;
};

// Appends the text as a line of `now`. The same text as the last line's replaces
// that line with one of `now` that counts the repeats ("… (×12)"), so a fault that
// keeps coming back doesn't push everything else out of sight.
void append_log_text(std::vector<std::string>& log, LogRepeat& repeat, std::time_t now,
                     std::string_view text);

// Appends a line said earlier, at `at`, `count` times in a row (a resumed flight's,
// from the journal). The next text starts a line of its own.
void append_earlier_log_text(std::vector<std::string>& log, LogRepeat& repeat, std::time_t at,
                             std::string_view text, std::size_t count);

}  // namespace pelmora
