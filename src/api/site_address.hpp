// Checking and normalising the site address the pilot typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

inline constexpr std::string_view unencrypted_key_warning =
    "Warning: the site address uses http://, so the API key is sent unencrypted.";

// The address trimmed, without trailing "/", then exactly one "/" added:
// "  https://air.example/va// " -> "https://air.example/va/". nullopt unless it
// starts with "https://" or "http://" (lower case) and has a host part without spaces.
std::optional<std::string> normalise_site_address(std::string_view address);

// A valid address with "http://" to a host other than this computer (localhost,
// 127.0.0.0/8, ::1): anyone on the way can read the key. Such a site is still used.
bool sends_key_unencrypted(std::string_view address);

}  // namespace pelmora
