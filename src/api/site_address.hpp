// Checking and normalising the site address the pilot typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The address trimmed, without trailing "/", then exactly one "/" added:
// "  https://air.example/va// " -> "https://air.example/va/". nullopt unless it
// starts with "https://" or "http://" (lower case) and has a host part without spaces.
std::optional<std::string> normalise_site_address(std::string_view address);

}  // namespace pelmora
