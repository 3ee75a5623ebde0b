// Per-user data protection on Windows: the system's data protection (DPAPI), per
// user, with no description, entropy or prompt. The system answers at once, so
// the wait is not needed here.
// windows.h first: the other system headers build on it.
#include <windows.h>

#include <dpapi.h>

#include <climits>

#include "platform/protect.hpp"

namespace pelmora {

namespace {

std::optional<DATA_BLOB> as_blob(std::span<const std::uint8_t> data) {
  if (data.size() > UINT_MAX) return std::nullopt;
  return DATA_BLOB{static_cast<DWORD>(data.size()), const_cast<BYTE*>(data.data())};
}

// Copies the system's output blob and frees it; the plain text of an unprotected
// blob should not linger in freed memory.
std::vector<std::uint8_t> take(DATA_BLOB& out) {
  std::vector<std::uint8_t> result(out.pbData, out.pbData + out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return result;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> protect_user_data(std::span<const std::uint8_t> data,
                                                           std::chrono::milliseconds) {
  auto in = as_blob(data);
  DATA_BLOB out{};
  if (!in || !CryptProtectData(&*in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return std::nullopt;
  return take(out);
}

std::optional<std::vector<std::uint8_t>> unprotect_user_data(std::span<const std::uint8_t> data,
                                                             std::chrono::milliseconds) {
  auto in = as_blob(data);
  DATA_BLOB out{};
  if (!in || !CryptUnprotectData(&*in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return std::nullopt;
  return take(out);
}

}  // namespace pelmora
