// Site address check; a malformed host is left for the HTTP layer to report.
#include "api/site_address.hpp"

#include <charconv>

#include "api/http_agent.hpp"
#include "core/text.hpp"

namespace pelmora {

namespace {

// Four decimal parts of 0 to 255; a short form like "127.1" does not count, so it
// gets the warning rather than the benefit of the doubt.
bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  for (;;) {
    const std::size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || part.size() > 3 || ec != std::errc{} || end != part.data() + part.size() ||
        value > 255)
      return false;
    if (parts == 0 && value != 127) return false;
    ++parts;
    if (dot == std::string_view::npos) return parts == 4;
    host.remove_prefix(dot + 1);
  }
}

bool is_this_computer(std::string_view host) {
  return host == "localhost" || host == "[::1]" || is_loopback_ipv4(host);
}

}  // namespace

std::optional<std::string> normalise_site_address(std::string_view address) {
  std::string url = trim(address);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!url.starts_with("https://") && !url.starts_with("http://")) return std::nullopt;
  std::string_view after_scheme = std::string_view(url).substr(url.find("://") + 3);
  std::string_view host_part = after_scheme.substr(0, after_scheme.find("://"));
  if (host_part.empty() || host_part.find(' ') != std::string_view::npos) return std::nullopt;
  return url + "/";
}

bool sends_key_unencrypted(std::string_view address) {
  const auto url = normalise_site_address(address);
  if (!url || !url->starts_with("http://")) return false;
  const auto origin = url_origin(*url);
  return !origin || !is_this_computer(origin->host);
}

}  // namespace pelmora
