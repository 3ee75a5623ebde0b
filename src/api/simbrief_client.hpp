// Fetching a pilot's latest OFP from SimBrief's public fetcher: asked for when the
// pilot wants it, never polled. It needs no key; the user is a Navigraph alias or
// the numeric SimBrief pilot ID. Every failure is one sentence for the pilot.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "api/http_agent.hpp"
#include "api/ofp.hpp"
#include "platform/http_transport.hpp"

namespace pelmora {

inline constexpr std::string_view default_simbrief_url = "https://www.simbrief.com/api/xml.fetcher.php";

// The request for `user`'s latest OFP as JSON: "?userid=" for a pilot ID (digits
// only), else "?username=", the user percent-encoded. nullopt when `fetcher` is no
// http(s) address.
std::optional<std::string> simbrief_fetch_url(std::string_view fetcher, std::string_view user);

class SimbriefClient {
 public:
  // `fetcher` is the fetcher's address, SimBrief's own unless a test points it at
  // a stand-in; `options` are the site's transport settings unless a test shortens them.
  explicit SimbriefClient(std::string fetcher = std::string(default_simbrief_url),
                          const TransportOptions& options = {});

  // Blocks until SimBrief has answered or the time-out has passed.
  std::expected<Ofp, std::string> latest_ofp(std::string_view user) const;

 private:
  std::string fetcher_;
  HttpAgent agent_;
};

}  // namespace pelmora
