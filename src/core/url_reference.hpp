// Resolving a URL reference (a redirect's "Location") against the URL it came from,
// as RFC 3986 section 5.2 describes.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// "https://a.example/x/y?q" with "../z" gives "https://a.example/z"; an absolute
// reference is returned with its dot segments removed.
std::string resolve_url_reference(std::string_view base, std::string_view reference);

}  // namespace pelmora
