// Site address check; a malformed host is left for the HTTP layer to report.
#include "api/site_address.hpp"

#include "core/text.hpp"

namespace pelmora {

std::optional<std::string> normalise_site_address(std::string_view address) {
  std::string url = trim(address);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!url.starts_with("https://") && !url.starts_with("http://")) return std::nullopt;
  std::string_view after_scheme = std::string_view(url).substr(url.find("://") + 3);
  std::string_view host_part = after_scheme.substr(0, after_scheme.find("://"));
  if (host_part.empty() || host_part.find(' ') != std::string_view::npos) return std::nullopt;
  return url + "/";
}

}  // namespace pelmora
