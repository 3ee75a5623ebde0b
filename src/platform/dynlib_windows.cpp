// Run-time loading with LoadLibraryExW/GetProcAddress. The system's critical-error
// dialogs ("insert a disk", "bad image") are suppressed while loading, so a broken
// candidate fails quietly and the search goes on.
#include <windows.h>

#include <utility>

#include "platform/dynlib.hpp"

namespace pelmora {

namespace {

HMODULE module(void* handle) {
  return static_cast<HMODULE>(handle);
}

// Error mode for the calling thread only, restored when the load is over.
class QuietErrors {
 public:
  QuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
  ~QuietErrors() { SetThreadErrorMode(previous_, nullptr); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  DWORD previous_ = 0;
};

HMODULE load_quietly(const wchar_t* path, DWORD flags) {
  QuietErrors quiet;
  return LoadLibraryExW(path, nullptr, flags);
}

}  // namespace

std::optional<DynamicLibrary> DynamicLibrary::load(const std::filesystem::path& path) {
  // "C:folder\x.dll" and "\folder\x.dll" hang on the current folder or drive.
  if (!path.is_absolute()) return std::nullopt;
  HMODULE handle = load_quietly(path.c_str(), 0);
  if (handle == nullptr) return std::nullopt;
  return DynamicLibrary(handle);
}

std::optional<DynamicLibrary> DynamicLibrary::load_from_system_folders(const std::string& file_name) {
  const std::filesystem::path name(file_name);
  if (name.has_parent_path() || name.has_root_path()) return std::nullopt;
  // The standard search order would include the current folder.
  HMODULE handle =
      load_quietly(name.c_str(), LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                                     LOAD_LIBRARY_SEARCH_USER_DIRS);
  if (handle == nullptr) return std::nullopt;
  return DynamicLibrary(handle);
}

void DynamicLibrary::unload(void* handle) {
  FreeLibrary(module(handle));
}

std::expected<void*, std::string> DynamicLibrary::symbol(const char* name) const {
  SetLastError(0);  // so the error read below is this lookup's
  const FARPROC address = GetProcAddress(module(handle_), name);
  if (address != nullptr) return reinterpret_cast<void*>(address);
  if (GetLastError() == 0)
    return std::unexpected(std::string("GetProcAddress failed, but system did not report the error"));
  return std::unexpected(std::string("GetProcAddress failed"));
}

std::optional<std::filesystem::path> executable_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    // Cut short: the path is longer than the buffer.
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  const std::filesystem::path exe(buffer);
  if (!exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace pelmora
