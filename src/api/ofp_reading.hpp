// Reading SimBrief's answer to "the latest OFP of this user" (the fetcher's JSON,
// version 2, and the older version 1 shapes of the same fields). SimBrief writes
// numbers as text, often zero-padded or empty, and an empty object where it has no
// text; a figure that can't be read is left out rather than refusing the plan.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "api/ofp.hpp"

namespace pelmora {

enum class OfpRefusalKind {
  NotJson,   // not one JSON object: an HTML page, a cut-off answer
  Refused,   // "fetch"/"status" says something other than "Success"
  NoFlight,  // no departure or destination airport in it
};

struct OfpRefusal {
  OfpRefusalKind kind = OfpRefusalKind::NotJson;
  // SimBrief's own status text for Refused ("Error: Unknown UserID").
  std::string status;
  bool operator==(const OfpRefusal&) const = default;
};

std::expected<Ofp, OfpRefusal> read_ofp(std::string_view text);

// "fetch"/"status" of an answer that is a JSON object, as sent; empty otherwise.
std::string ofp_fetch_status(std::string_view text);

// SimBrief's two ways of writing a moment, "2026-10-03T21:18:38Z" (version 2) and
// UNIX seconds (version 1); nullopt for anything else.
std::optional<std::int64_t> ofp_epoch_seconds(std::string_view text);

// "00:51:03" (version 2) or seconds (version 1), as seconds.
std::optional<double> ofp_duration_s(std::string_view text);

}  // namespace pelmora
