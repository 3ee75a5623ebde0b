// The stand-ins' side of a hold folder: plain files, so a shell script, a Linux
// program and a Windows library under Wine all read and write them alike.
#include "holds/hold_folder.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pelmora::tools {

bool HoldFolder::valid_name(std::string_view name) {
  constexpr std::size_t longest = 40;
  if (name.empty() || name.size() > longest) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

std::string HoldFolder::path_of(std::string_view file) const {
  return folder_ + "/" + std::string(file);
}

void HoldFolder::report_reached(std::string_view name) const {
  if (!valid_name(name)) return;
  const std::string line = "reached " + std::string(name) + "\n";
#ifdef _WIN32
  // The C library's "a" seeks to the end and then writes, so two flights reaching
  // a point at once could write their lines to one place and one was lost; a
  // handle with append access alone has the system put each write at the end.
  const HANDLE status = CreateFileA(path_of("status").c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (status == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(status, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(status);
#else
  // One short append per line (O_APPEND), which processes sharing the file don't
  // interleave.
  std::FILE* status = std::fopen(path_of("status").c_str(), "a");
  if (status == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), status);
  std::fclose(status);
#endif
}

bool HoldFolder::released(std::string_view name) const {
  if (!valid_name(name)) return false;
  std::FILE* file = std::fopen(path_of("release-" + std::string(name)).c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

std::optional<double> HoldFolder::released_at(std::string_view name) const {
  if (!valid_name(name)) return std::nullopt;
  std::FILE* file = std::fopen(path_of("release-" + std::string(name)).c_str(), "r");
  if (file == nullptr) return std::nullopt;
  char text[64] = {};
  const std::size_t size = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  std::string_view view(text, size);
  while (!view.empty() && (view.back() == '\n' || view.back() == '\r' || view.back() == ' '))
    view.remove_suffix(1);
  double at = 0.0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), at);
  if (error != std::errc{} || end != view.data() + view.size() || !std::isfinite(at)) return std::nullopt;
  return at;
}

}  // namespace pelmora::tools
