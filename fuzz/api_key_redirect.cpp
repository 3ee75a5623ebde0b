// Feeds redirects to the rule that decides whether the API key goes along: the
// request URL, a line break, and the redirect's Location. Each target the key is
// allowed to reach is read again by libcurl's own URL parser, the one that sends
// the request: it must be the same scheme, host and port as the request, or the
// same host moved from http on port 80 to https on port 443.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/http_agent.hpp"
#include "core/url_reference.hpp"

using namespace pelmora;

namespace {

struct UrlHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlOrigin {
  std::string scheme;
  std::string host;
  unsigned port = 0;
};

// How the transport hands a URL to libcurl.
constexpr unsigned request_url_flags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;

std::optional<std::string> url_part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

std::string ascii_lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// nullopt when libcurl would not send a request to this URL at all.
std::optional<CurlOrigin> curl_origin(const std::string& url) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), request_url_flags) != CURLUE_OK)
    return std::nullopt;
  auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
  auto host = url_part(handle.get(), CURLUPART_HOST);
  auto port = url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  CurlOrigin origin{ascii_lower(*scheme), ascii_lower(*host), 0};
  // the transport allows only these two
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), origin.port);
  if (ec != std::errc{} || end != port->data() + port->size()) return std::nullopt;
  return origin;
}

// The Location as libcurl resolves it against the request URL for CURLINFO_REDIRECT_URL.
std::optional<std::string> curl_resolved(const std::string& from, const std::string& location) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, from.c_str(), request_url_flags) != CURLUE_OK)
    return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  return url_part(handle.get(), CURLUPART_URL);
}

bool key_may_reach(const CurlOrigin& from, const CurlOrigin& to) {
  if (from.host != to.host) return false;
  if (from.scheme == to.scheme) return from.port == to.port;
  return from.scheme == "http" && from.port == 80 && to.scheme == "https" && to.port == 443;
}

void check(const std::string& from, const std::string& to) {
  if (!may_carry_api_key(from, to)) return;
  const auto from_origin = curl_origin(from);
  const auto to_origin = curl_origin(to);
  // no first request, or no request to the new address: the key goes nowhere
  if (!from_origin || !to_origin) return;
  if (key_may_reach(*from_origin, *to_origin)) return;
  std::fprintf(stderr, "the key would go from %s://%s:%u to %s://%s:%u\n  from: %s\n  to:   %s\n",
               from_origin->scheme.c_str(), from_origin->host.c_str(), from_origin->port,
               to_origin->scheme.c_str(), to_origin->host.c_str(), to_origin->port, from.c_str(), to.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  if (cut == std::string_view::npos) return 0;
  const std::string from(input.substr(0, cut));
  const std::string location(input.substr(cut + 1));
  // libcurl stops a C string at its first zero byte; so does every header value
  if (from.find('\0') != std::string::npos || location.find('\0') != std::string::npos) return 0;

  check(from, location);
  if (auto resolved = curl_resolved(from, location)) check(from, *resolved);
  check(from, resolve_url_reference(from, location));
  return 0;
}
