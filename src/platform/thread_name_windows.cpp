// Thread names on Windows. SetThreadDescription exists from Windows 10 1607 on, so
// it is looked up rather than linked: on older systems threads stay unnamed.
#include <windows.h>

#include "platform/thread_name.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

void set_current_thread_name(const char* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<SetDescription>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                  : nullptr;
  }();
  if (set_description != nullptr) set_description(GetCurrentThread(), win32::widen(name).c_str());
}

}  // namespace pelmora
