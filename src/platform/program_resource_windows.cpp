// RCDATA resources of the program's own module.
#include "platform/program_resource.hpp"

#include <windows.h>

#include "platform/win32_text.hpp"

namespace pelmora {

std::span<const std::byte> program_resource(const std::string& name) {
  const std::wstring wide = win32::widen(name);
  HRSRC info = FindResourceW(nullptr, wide.c_str(), RT_RCDATA);
  if (!info) return {};
  HGLOBAL loaded = LoadResource(nullptr, info);
  const DWORD size = SizeofResource(nullptr, info);
  // Resources stay mapped with the module: no unlocking or freeing.
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0) return {};
  return {static_cast<const std::byte*>(data), size};
}

}  // namespace pelmora
