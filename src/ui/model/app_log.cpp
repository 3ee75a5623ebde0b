// Log lines, their repeats and their bound.
#include "ui/model/app_log.hpp"

#include <array>

namespace pelmora {

// The time comes first with two spaces after it, as in "14:05:09  text"; the text goes in
// unescaped.
std::string log_line(std::time_t now, std::string_view text) {
  std::tm local{};
#ifdef _WIN32
  // The two platforms take these arguments in opposite order. Both fill the caller's struct
  // instead of a shared static one.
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
  // One line is added per call, so the size meets the limit exactly: 2001 lines become 1501, and
  // the newest stays last.
  if (log.size() >= log_trim_at) {
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log_trim_count));
  }
}

namespace {

std::string counted(std::string_view text, std::size_t count) {
  if (count <= 1) return std::string(text);
  return std::string(text) + " (×" + std::to_string(count) + ")";
}

}  // namespace

void append_log_text(std::vector<std::string>& log, LogRepeat& repeat, std::time_t now,
                     std::string_view text) {
  // The raw text is compared, since the stored line also holds a time and perhaps a count. An
  // emptied log must not reach back().
  if (repeat.count > 0 && !log.empty() && repeat.text == text) {
    ++repeat.count;
    log.back() = log_line(now, counted(text, repeat.count));
    return;
  }
  repeat = LogRepeat{std::string(text), 1};
  append_log_line(log, log_line(now, text));
}

void append_earlier_log_text(std::vector<std::string>& log, LogRepeat& repeat, std::time_t at,
                             std::string_view text, std::size_t count) {
  append_log_line(log, log_line(at, counted(text, count)));
  // With the count at 0, the same text arriving next cannot overwrite this line and lose its time
  // and count.
  repeat = {};
}

}  // namespace pelmora
