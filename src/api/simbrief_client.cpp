// The fetcher's request and what each of its answers means for the pilot.
#include "api/simbrief_client.hpp"

#include <algorithm>

#include "api/encode_component.hpp"
#include "api/ofp_reading.hpp"
#include "core/printable.hpp"
#include "core/text.hpp"

namespace pelmora {

namespace {

// SimBrief's pilot IDs run to seven digits; Navigraph aliases aren't digits only.
bool is_pilot_id(std::string_view user) {
  // The empty check is needed because all_of is true for an empty range.
  return !user.empty() && std::ranges::all_of(user, [](char c) { return c >= '0' && c <= '9'; });
}

// SimBrief's words go to the log and the window: kept to one short line.
constexpr std::size_t longest_quoted = 200;

// The length is measured after trimming and printable(), so the limit applies to the text as it
// will be shown.
std::string quoted(std::string_view text) {
  std::string line = printable(trim(text));
  if (line.size() > longest_quoted) {
    // The limit counts bytes, so the cut steps back to the start of a UTF-8 character. If a
    // two-byte character sits at 199 and 200, line[200] is a continuation byte and the cut moves
    // to 199, dropping the character whole.
    std::size_t cut = longest_quoted;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut) + "…";
  }
  return line;
}

// "Error: Unknown UserID" reads "Unknown UserID" after the sentence's own start.
std::string reason_of(std::string_view status) {
  constexpr std::string_view prefix = "Error: ";
  if (status.starts_with(prefix)) status.remove_prefix(prefix.size());
  return quoted(status);
}

std::string no_ofp_text(std::string_view user, std::string_view status) {
  return "SimBrief has no OFP for " + quoted(user) + ": " + reason_of(status) + ".";
}

// NotJson leaves the switch for the general sentence at the end.
std::string refused_text(std::string_view user, const OfpRefusal& refusal) {
  switch (refusal.kind) {
    case OfpRefusalKind::Refused: return no_ofp_text(user, refusal.status);
    case OfpRefusalKind::NoFlight:
      return "SimBrief's latest OFP for " + quoted(user) + " holds no flight: plan one on SimBrief first.";
    case OfpRefusalKind::NotJson: break;
  }
  return "SimBrief sent back something that isn't an OFP.";
}

std::string unreachable_text(const TransportFailure& failure) {
  if (failure.kind == TransportFailureKind::TimedOut) return "SimBrief took too long to answer.";
  return "Can't reach SimBrief: " + quoted(failure.text);
}

}  // namespace

// Gives nullopt when the configured address can't serve as a base. The user is percent-encoded, so
// characters such as "&" can't add parameters of their own.
std::optional<std::string> simbrief_fetch_url(std::string_view fetcher, std::string_view user) {
  const std::string base = trim(fetcher);
  if (!(base.starts_with("https://") || base.starts_with("http://")) || has_control_character(base) ||
      base.find(' ') != std::string::npos)
    return std::nullopt;
  // An address that already has a query is extended with "&". User 1234567 then adds
  // "userid=1234567&json=v2", while an alias goes under "username=".
  const char joint = base.find('?') == std::string::npos ? '?' : '&';
  const std::string who = trim(user);
  return base + joint + (is_pilot_id(who) ? "userid=" : "username=") + percent_encode(who) + "&json=v2";
}

SimbriefClient::SimbriefClient(std::string fetcher, const TransportOptions& options)
    : fetcher_(std::move(fetcher)), agent_(options) {}

// Every failure comes back as a finished sentence to show the pilot. The steps run in order:
// transport, body, HTTP status, encoding, then the plan itself.
std::expected<Ofp, std::string> SimbriefClient::latest_ofp(std::string_view user) const {
  const std::string who = trim(user);
  if (who.empty())
    return std::unexpected(std::string("Type your SimBrief user first: your Navigraph alias or pilot ID."));
  const auto url = simbrief_fetch_url(fetcher_, who);
  if (!url) return std::unexpected(std::string("The SimBrief address in the settings isn't a valid URL."));
  HttpRequest request;
  request.method = "GET";
  request.url = *url;
  request.headers = {{"Accept", "application/json"}};
  auto response = agent_.send(std::move(request));
  if (!response) return std::unexpected(unreachable_text(response.error()));
  // Checked before the status, since a body that failed to arrive can't be relied on for
  // SimBrief's explanation.
  if (response->body_failure) return std::unexpected(unreachable_text(*response->body_failure));
  if (response->status >= 400) {
    // An unknown user or no plan on file: SimBrief says which in the answer's status.
    const std::string status = ofp_fetch_status(response->body);
    // The status is empty when the body isn't JSON or has no status text; the HTTP code is
    // reported instead.
    if (!status.empty()) return std::unexpected(no_ofp_text(who, status));
    const std::string reason = quoted(response->reason);
    return std::unexpected("SimBrief answered HTTP " + std::to_string(response->status) +
                           (reason.empty() ? "" : " " + reason) + ".");
  }
  // A default OfpRefusal is of kind NotJson, so text that isn't UTF-8 gets the "isn't an OFP"
  // sentence without being parsed.
  if (!is_valid_utf8(response->body)) return std::unexpected(refused_text(who, OfpRefusal{}));
  auto ofp = read_ofp(response->body);
  // A refusal can also come with a status below 400; read_ofp finds it in the body, and the
  // wording is the same as above.
  if (!ofp) return std::unexpected(refused_text(who, ofp.error()));
  return std::move(*ofp);
}

}  // namespace pelmora
