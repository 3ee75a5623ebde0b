// A failed site call: a text for the pilot and the HTTP status behind it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace pelmora {

struct SiteError {
  std::string message;
  std::uint16_t status = 0;  // 0 when there was no usable answer

  // The site doesn't know what was asked for (HTTP 404): asking again won't help.
  bool not_found() const { return status == 404; }

  bool operator==(const SiteError&) const = default;
};

template <typename T>
using SiteResult = std::expected<T, SiteError>;

inline constexpr const char* unexpected_answer_text =
    "The site sent back something unexpected. Is the address right?";

}  // namespace pelmora
