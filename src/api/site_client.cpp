// Requests, answer outcomes and the nine site calls.
#include "api/site_client.hpp"

#include <algorithm>

#include "api/encode_component.hpp"
#include "api/site_address.hpp"
#include "core/text.hpp"

namespace pelmora {

namespace {

// Below this, blanking every match would garble ordinary words of the texts.
constexpr std::size_t shortest_hidden_key = 4;

std::string hide_key(std::string text, std::string_view key) {
  if (key.size() < shortest_hidden_key) return text;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
    text.replace(at, key.size(), "***");
  }
  return text;
}

std::string flight_path(std::int32_t flight_id, std::string_view action) {
  return "api/v1/flights/" + std::to_string(flight_id) + "/" + std::string(action);
}

}  // namespace

SiteResult<std::shared_ptr<SiteClient>> SiteClient::create(std::string_view site_address,
                                                           std::string_view api_key,
                                                           const TransportOptions& options) {
  auto base_url = normalise_site_address(site_address);
  if (!base_url) return std::unexpected(SiteError{"The site address isn't a valid URL.", 0});
  return std::shared_ptr<SiteClient>(new SiteClient(std::move(*base_url), trim(api_key), options));
}

SiteClient::SiteClient(std::string base_url, std::string api_key, const TransportOptions& options)
    : base_url_(std::move(base_url)), api_key_(std::move(api_key)), agent_(options) {}

SiteError SiteClient::error(std::string message, std::uint16_t status) const {
  return SiteError{hide_key(std::move(message), api_key_), status};
}

SiteError SiteClient::unreachable(const TransportFailure& failure) const {
  if (failure.kind == TransportFailureKind::TimedOut) return error("The site took too long to answer.", 0);
  return error("Can't reach the site: " + failure.text, 0);
}

SiteError SiteClient::error_for_status(std::uint16_t status, const HttpResponse& response) const {
  if (!response.body_failure && is_valid_utf8(response.body)) {
    if (auto body = parse_json(response.body); body && body->is_object()) {
      auto it = body->find("error");
      if (it != body->end() && it->is_string()) return error(it->get<std::string>(), status);
    }
  }
  return error("HTTP " + std::to_string(status) + " " + sanitize_utf8(response.reason), status);
}

SiteResult<SiteClient::Answer> SiteClient::request(std::string_view method, std::string_view path,
                                                   const Json* body) {
  HttpRequest req;
  req.method = std::string(method);
  req.url = base_url_ + std::string(path);
  req.headers = {
      {"Authorization", "Bearer " + api_key_}, {"X-Api-Key", api_key_}, {"Accept", "application/json"}};
  if (body) {
    req.headers.push_back({"Content-Type", "application/json"});
    req.body = to_compact_json(*body);
  }

  auto response = agent_.send(std::move(req));
  if (!response) return std::unexpected(unreachable(response.error()));
  if (response->status >= 400) return std::unexpected(error_for_status(response->status, *response));
  if (response->body_failure) return std::unexpected(unreachable(*response->body_failure));
  if (!is_valid_utf8(response->body)) {
    return std::unexpected(error("Can't reach the site: the answer is not valid UTF-8 text", 0));
  }
  return Answer{response->status, std::move(response->body)};
}

// Every airline site knows its pilot; an address that doesn't is no airline site,
// whatever its own page for the missing address says.
SiteResult<PilotInfo> SiteClient::get_pilot() {
  constexpr std::string_view path = "api/v1/me";
  auto pilot = get_json<PilotInfo>(path);
  if (!pilot && pilot.error().not_found()) {
    return std::unexpected(error("No airline site answers at this address: " + base_url_ + std::string(path) +
                                     " gave HTTP 404 for the pilot check. Check the address.",
                                 404));
  }
  return pilot;
}

SiteResult<AssignmentList> SiteClient::get_assignments() {
  return get_json<AssignmentList>("api/v1/assignments?all=1");
}

SiteResult<FleetList> SiteClient::get_fleet(std::string_view icao) {
  return get_json<FleetList>("api/v1/fleet?at=" + encode_component(icao));
}

SiteResult<TravelResult> SiteClient::travel(std::string_view icao) {
  return post_json<TravelResult>("api/v1/travel", Json{{"icao", std::string(icao)}});
}

Json start_flight_body(const FlightPlan& plan, std::string_view sim_key) {
  Json body = {
      {"dep", plan.Departure},
      {"arr", plan.Arrival},
      {"aircraft", plan.Aircraft},
      {"sim", std::string(sim_key)},
      {"traffic_type", plan.Cargo ? "cargo" : "passenger"},
      {"pax", plan.Cargo ? 0 : plan.Pax},
      {"cargo_kg", plan.Cargo ? plan.CargoKg : 0},
  };
  if (!trim(plan.FlightNumber).empty()) body["flight_number"] = plan.FlightNumber;
  if (plan.PlannedMinutes) body["planned_minutes"] = *plan.PlannedMinutes;
  if (plan.AssignmentId) body["assignment_id"] = *plan.AssignmentId;
  if (plan.FleetId) body["fleet_id"] = *plan.FleetId;
  return body;
}

SiteResult<std::int32_t> SiteClient::start_flight(const FlightPlan& plan, const std::string& sim_key) {
  auto answer = post_json<JsonAnswer>("api/v1/flights", start_flight_body(plan, sim_key));
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto id = flight_id_from(*answer);
  if (!id) return std::unexpected(SiteError{unexpected_answer_text, 200});
  return *id;
}

SiteResult<NoRecord> SiteClient::upload_positions(std::int32_t flight_id,
                                                  const std::vector<Position>& positions) {
  const std::string path = flight_path(flight_id, "positions");
  for (std::size_t first = 0; first < positions.size(); first += positions_per_batch) {
    const std::size_t last = std::min(positions.size(), first + positions_per_batch);
    Json points = Json::array();
    for (std::size_t i = first; i < last; ++i) points.push_back(position_to_json(positions[i]));
    auto sent = post_json<NoRecord>(path, Json{{"points", std::move(points)}});
    if (!sent) return sent;
  }
  return NoRecord{};
}

SiteResult<FinishResult> SiteClient::finish_flight(std::int32_t flight_id, const Json& report) {
  return post_json<FinishResult>(flight_path(flight_id, "finish"), report);
}

SiteResult<NoRecord> SiteClient::cancel_flight(std::int32_t flight_id) {
  return post_json<NoRecord>(flight_path(flight_id, "cancel"), Json::object());
}

SiteResult<std::optional<AirportInfo>> SiteClient::get_airport(const std::string& icao) {
  auto airport = get_json<AirportInfo>("api/v1/airports/" + encode_component(icao));
  if (airport) return std::optional<AirportInfo>(std::move(*airport));
  if (airport.error().status == 404) return std::optional<AirportInfo>();
  return std::unexpected(std::move(airport.error()));
}

}  // namespace pelmora
