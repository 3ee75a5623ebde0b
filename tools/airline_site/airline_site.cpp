// The stand-in airline website: routes, state changes and the record of requests.
#include "airline_site.hpp"

#include <httplib.h>

#include <charconv>
#include <cmath>
#include <exception>

#include "core/geo.hpp"
#include "core/numbers.hpp"
#include "report_page.hpp"
#include "request_bodies.hpp"

namespace pelmora::airline_site {
namespace {

constexpr const char* json_type = "application/json";
constexpr std::size_t largest_body_bytes = 16 * 1024 * 1024;
constexpr std::size_t most_points_per_upload = 400;
constexpr std::size_t most_flights = 10'000;
constexpr std::size_t most_stored_points = 200'000;
constexpr std::size_t most_recorded_requests = 20'000;

Json error_json(const std::string& text) {
  return Json{{"error", text}};
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool is_api_path(const std::string& path) {
  return path.starts_with("/api/");
}

std::string flight_text(std::int32_t id) {
  return "Flight " + std::to_string(id);
}

std::string default_error_text(int status) {
  switch (status) {
    case 400: return "Bad request.";
    case 404: return "Not found.";
    case 405: return "Method not allowed.";
    case 413: return "The request is too large.";
    case 414: return "The address is too long.";
    default: return "HTTP error " + std::to_string(status) + ".";
  }
}

double distance_between(const Airport* a, const Airport* b) {
  if (a == nullptr || b == nullptr) return 0.0;
  return great_circle_nm(a->lat, a->lon, b->lat, b->lon);
}

}  // namespace

AirlineSite::AirlineSite(std::string api_key, SiteData data)
    : api_key_(std::move(api_key)), server_(std::make_unique<httplib::Server>()), data_(std::move(data)) {
  add_routes();
}

AirlineSite::~AirlineSite() {
  stop();
}

bool AirlineSite::listen(const std::string& host, int port) {
  if (thread_.joinable()) return false;
  if (port == 0) {
    port_ = server_->bind_to_any_port(host);
    if (port_ < 0) port_ = 0;
  } else if (server_->bind_to_port(host, port)) {
    port_ = port;
  }
  if (port_ == 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server that has entered its accept loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return server_->is_running();
}

std::string AirlineSite::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void AirlineSite::stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void AirlineSite::fail(FailRule rule) {
  std::lock_guard lock(mutex_);
  faults_.add(std::move(rule), FaultPlan::Clock::now());
}

void AirlineSite::clear_failures() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void AirlineSite::hold_in(std::string folder) {
  std::lock_guard lock(mutex_);
  holds_.emplace(std::move(folder));
}

Received AirlineSite::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool AirlineSite::wait_for(const std::function<bool(const Received&)>& ready,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return ready(received_); });
}

SiteData AirlineSite::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

bool AirlineSite::authorized(const httplib::Request& req) const {
  return req.get_header_value("Authorization") == "Bearer " + api_key_ ||
         req.get_header_value("X-Api-Key") == api_key_;
}

bool AirlineSite::answer_failure(const httplib::Request& req, httplib::Response& res) {
  std::optional<FailRule> failure;
  {
    std::lock_guard lock(mutex_);
    const auto released = [this](std::string_view name) { return holds_ && holds_->released(name); };
    failure = faults_.take(req.path, FaultPlan::Clock::now(), released);
    if (failure && failure->until_released && holds_ &&
        holds_reported_.insert(*failure->until_released).second)
      holds_->report_reached(*failure->until_released);
  }
  if (!failure) return false;
  if (failure->hold) {
    // Outside the lock: the site answers everything else meanwhile.
    std::this_thread::sleep_for(*failure->hold);
    return false;
  }
  res.status = failure->status;
  if (failure->raw_body) {
    res.set_content(*failure->raw_body, "text/html");
  } else {
    res.set_content(to_compact_json(error_json(failure->error)), json_type);
  }
  return true;
}

void AirlineSite::record(const httplib::Request& req, const httplib::Response& res) {
  if (!is_api_path(req.path)) return;
  ReceivedRequest request{.method = req.method,
                          .target = req.target,
                          .headers = {req.headers.begin(), req.headers.end()},
                          .body = req.body,
                          .status = res.status};
  {
    std::lock_guard lock(mutex_);
    auto& requests = received_.requests;
    if (requests.size() >= most_recorded_requests) {
      requests.erase(requests.begin(), requests.begin() + most_recorded_requests / 2);
    }
    requests.push_back(std::move(request));
  }
  changed_.notify_all();
}

void AirlineSite::add_routes() {
  using Handling = httplib::Server::HandlerResponse;
  auto& server = *server_;
  server.set_payload_max_length(largest_body_bytes);
  // The library's default also sets SO_REUSEPORT, which would let a second site
  // share the port and take half of the requests.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  });

  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.path.starts_with("/admin/")) return Handling::Unhandled;
    if (answer_failure(req, res)) return Handling::Handled;
    if (is_api_path(req.path) && !authorized(req)) {
      res.status = 401;
      res.set_content(to_compact_json(error_json("Invalid API key.")), json_type);
      return Handling::Handled;
    }
    return Handling::Unhandled;
  });
  server.set_post_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return Handling::Unhandled;
        res.set_content(to_compact_json(error_json(default_error_text(res.status))), json_type);
        return Handling::Handled;
      }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(to_compact_json(error_json("The site had an internal error.")), json_type);
  });

  // Each handler answers under the one lock that guards the site's state.
  auto send = [](httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    res.set_content(to_compact_json(answer.body), json_type);
  };
  auto json_route = [this, send](auto handle) {
    return [this, send, handle](const httplib::Request& req, httplib::Response& res) {
      Answer answer;
      {
        std::lock_guard lock(mutex_);
        answer = handle(req);
      }
      changed_.notify_all();
      send(res, answer);
    };
  };
  auto with_body = [](const httplib::Request& req, auto handle) -> Answer {
    const auto body = parse_json(req.body);
    if (!body) return {400, error_json("The request body isn't valid JSON.")};
    return handle(*body);
  };
  auto with_flight = [this](const httplib::Request& req, auto handle) -> Answer {
    const std::string id_text = req.matches[1];
    FlightRecord* flight = find_flight(id_text);
    if (flight == nullptr) return {404, error_json("No flight " + id_text + " on this site.")};
    return handle(*flight);
  };

  server.Get("/api/v1/me", json_route([this](const httplib::Request&) { return get_me(); }));
  server.Get("/api/v1/assignments", json_route([this](const httplib::Request& req) {
               return get_assignments(req.get_param_value("all") == "1");
             }));
  server.Get("/api/v1/fleet", json_route([this](const httplib::Request& req) {
               return get_fleet(req.get_param_value("at"));
             }));
  server.Get(R"(/api/v1/airports/([^/]*))",
             json_route([this](const httplib::Request& req) { return get_airport(req.matches[1]); }));
  server.Post("/api/v1/travel", json_route([this, with_body](const httplib::Request& req) {
                return with_body(req, [this](const Json& body) { return travel(body); });
              }));
  server.Post("/api/v1/flights", json_route([this, with_body](const httplib::Request& req) {
                return with_body(req, [this](const Json& body) { return start_flight(body); });
              }));
  server.Post(R"(/api/v1/flights/([^/]+)/positions)",
              json_route([this, with_body, with_flight](const httplib::Request& req) {
                return with_flight(req, [&](FlightRecord& flight) {
                  return with_body(req, [&](const Json& body) { return upload_positions(flight, body); });
                });
              }));
  server.Post(R"(/api/v1/flights/([^/]+)/finish)",
              json_route([this, with_body, with_flight](const httplib::Request& req) {
                return with_flight(req, [&](FlightRecord& flight) {
                  return with_body(req, [&](const Json& body) { return finish_flight(flight, body); });
                });
              }));
  server.Post(R"(/api/v1/flights/([^/]+)/cancel)",
              json_route([this, with_body, with_flight](const httplib::Request& req) {
                return with_flight(req, [&](FlightRecord& flight) {
                  return with_body(req, [&](const Json&) { return cancel_flight(flight); });
                });
              }));
  server.Get(R"(/flights/([^/]+)/report)", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    const std::string id_text = req.matches[1];
    if (const FlightRecord* flight = find_flight(id_text)) {
      res.set_content(render_report_page(*flight, data_), "text/html; charset=utf-8");
    } else {
      res.status = 404;
      res.set_content(render_missing_report_page(id_text), "text/html; charset=utf-8");
    }
  });
  server.Post("/admin/fail", json_route([this, with_body](const httplib::Request& req) {
                return with_body(req, [this](const Json& body) { return add_failure(body); });
              }));
  server.Post("/admin/clear", json_route([this](const httplib::Request&) {
                faults_.clear();
                return Answer{200, Json{{"ok", true}}};
              }));
  server.Get("/admin/requests", json_route([this](const httplib::Request&) { return received_requests(); }));
}

// For tests of whole programs, which can't reach into the site: the API requests
// as received, oldest first.
AirlineSite::Answer AirlineSite::received_requests() const {
  Json list = Json::array();
  for (const auto& request : received_.requests) {
    list.push_back(Json{{"method", request.method},
                        {"target", request.target},
                        {"status", request.status},
                        {"body", request.body}});
  }
  return {200, list};
}

FlightRecord* AirlineSite::find_flight(const std::string& id_text) {
  std::int32_t id = 0;
  const char* end = id_text.data() + id_text.size();
  const auto [stop, error] = std::from_chars(id_text.data(), end, id);
  if (error != std::errc{} || stop != end) return nullptr;
  const auto it = flights_.find(id);
  return it == flights_.end() ? nullptr : &it->second;
}

AirlineSite::Answer AirlineSite::get_me() const {
  const auto& pilot = data_.pilot;
  return {200, Json{{"id", pilot.id},
                    {"username", pilot.username},
                    {"display_name", pilot.display_name},
                    {"balance_cr", pilot.balance_cr},
                    {"current_icao", pilot.current_icao},
                    {"airline", pilot.airline}}};
}

Json AirlineSite::assignment_json(const AssignmentEntry& assignment) const {
  const Airport* here = data_.find_airport(data_.pilot.current_icao);
  const Airport* dep = data_.find_airport(assignment.dep);
  const Airport* arr = data_.find_airport(assignment.arr);
  const FleetEntry* aircraft = data_.find_fleet(assignment.fleet_id);
  const bool is_here = assignment.dep == data_.pilot.current_icao;
  const double away_nm = is_here ? 0.0 : distance_between(here, dep);
  Json json{{"id", assignment.id},
            {"fleet_id", assignment.fleet_id},
            {"registration", aircraft != nullptr ? aircraft->registration : ""},
            {"aircraft", aircraft != nullptr ? aircraft->type : ""},
            {"dep", assignment.dep},
            {"arr", assignment.arr},
            {"dep_name", dep != nullptr ? Json(dep->name) : Json(nullptr)},
            {"arr_name", arr != nullptr ? Json(arr->name) : Json(nullptr)},
            {"rank", assignment.rank},
            {"military", assignment.military},
            {"distance_nm", round_decimals(distance_between(dep, arr), 1)},
            {"pax", assignment.pax},
            {"cargo_kg", assignment.cargo_kg},
            {"status", assignment.status},
            {"here", is_here},
            {"away_nm", round_decimals(away_nm, 1)},
            {"fare", is_here ? 0.0 : ticket_fare_cr(away_nm)}};
  return json;
}

AirlineSite::Answer AirlineSite::get_assignments(bool all) const {
  Json list = Json::array();
  for (const auto& assignment : data_.assignments) {
    if (all || assignment.status == "open") list.push_back(assignment_json(assignment));
  }
  return {200, Json{{"day", data_.day}, {"location", data_.pilot.current_icao}, {"assignments", list}}};
}

AirlineSite::Answer AirlineSite::get_fleet(const std::string& at) const {
  const std::string icao = normalize_icao(at);
  if (icao.empty()) return {422, error_json("Say which airport: fleet?at=ICAO.")};
  Json aircraft = Json::array();
  for (const auto& entry : data_.fleet) {
    if (entry.at != icao) continue;
    aircraft.push_back(Json{{"id", entry.id},
                            {"registration", entry.registration},
                            {"type", entry.type},
                            {"icao", entry.icao},
                            {"seats", entry.seats},
                            {"cargo_kg", entry.cargo_kg},
                            {"own", entry.own}});
  }
  return {200, Json{{"at", icao}, {"aircraft", aircraft}}};
}

AirlineSite::Answer AirlineSite::get_airport(const std::string& code) const {
  const std::string icao = normalize_icao(code);
  if (icao.empty()) return {404, error_json("No airport code given.")};
  const Airport* airport = data_.find_airport(icao);
  if (airport == nullptr) return {404, error_json("Unknown airport " + icao + ".")};
  return {
      200,
      Json{{"icao", airport->icao}, {"name", airport->name}, {"lat", airport->lat}, {"lon", airport->lon}}};
}

AirlineSite::Answer AirlineSite::travel(const Json& body) {
  if (!body.is_object() || !body.contains("icao") || !body["icao"].is_string()) {
    return {422, error_json("Say where to: {\"icao\": \"ICAO\"}.")};
  }
  const std::string icao = normalize_icao(body["icao"].get<std::string>());
  const Airport* to = data_.find_airport(icao);
  if (to == nullptr) return {404, error_json("Unknown airport " + icao + ".")};
  auto& pilot = data_.pilot;
  const double fare = ticket_fare_cr(distance_between(data_.find_airport(pilot.current_icao), to));
  if (fare > pilot.balance_cr) {
    return {402, error_json("Not enough credits: the ticket to " + icao + " costs " + format_thousands(fare) +
                            " Cr and your balance is " + format_thousands(pilot.balance_cr) + " Cr.")};
  }
  pilot.balance_cr -= fare;
  pilot.current_icao = to->icao;
  return {200, Json{{"location", pilot.current_icao}, {"balance_cr", pilot.balance_cr}, {"fare", fare}}};
}

AirlineSite::Answer AirlineSite::start_flight(const Json& body) {
  auto start = read_flight_start(body);
  if (!start) return {422, error_json(start.error())};
  if (flights_.size() >= most_flights) return {429, error_json("Too many flights on this site: restart it.")};
  if (start->assignment_id) {
    const std::int32_t id = *start->assignment_id;
    const AssignmentEntry* assignment = data_.find_assignment(id);
    const std::string name = "Assignment " + std::to_string(id);
    if (assignment == nullptr) return {422, error_json("Unknown assignment " + std::to_string(id) + ".")};
    if (assignment->status != "open") return {409, error_json(name + " has already been flown.")};
    if (assignment->dep != start->dep || assignment->arr != start->arr) {
      return {422, error_json(name + " is " + assignment->dep + " to " + assignment->arr + ".")};
    }
    if (assignment->dep != data_.pilot.current_icao) {
      return {409, error_json("You're at " + data_.pilot.current_icao + ", but " + name + " departs from " +
                              assignment->dep + ". Travel there first.")};
    }
  }
  if (start->fleet_id && data_.find_fleet(*start->fleet_id) == nullptr) {
    return {422, error_json("Unknown fleet aircraft " + std::to_string(*start->fleet_id) + ".")};
  }
  const std::int32_t id = next_flight_id_++;
  FlightRecord& flight = flights_[id];
  flight.id = id;
  flight.start = std::move(*start);
  flight.started_at = unix_now();
  received_.started.push_back({id, body});
  return {200, Json{{"flight_id", id}}};
}

AirlineSite::Answer AirlineSite::upload_positions(FlightRecord& flight, const Json& body) {
  if (flight.status == FlightStatus::filed)
    return {409, error_json(flight_text(flight.id) + " is already filed.")};
  if (flight.status == FlightStatus::cancelled)
    return {409, error_json(flight_text(flight.id) + " was cancelled.")};
  if (body.is_object() && body.contains("points") && body["points"].is_array() &&
      body["points"].size() > most_points_per_upload) {
    return {413, error_json("Send at most " + std::to_string(most_points_per_upload) + " points at a time.")};
  }
  auto points = read_positions_upload(body);
  if (!points) return {422, error_json(points.error())};
  if (stored_points_ + points->size() > most_stored_points) {
    return {413, error_json("This site holds no more track points: restart it.")};
  }
  stored_points_ += points->size();
  flight.uploaded.insert(flight.uploaded.end(), points->begin(), points->end());
  received_.positions.push_back({flight.id, body["points"]});
  return {200, Json{{"accepted", points->size()}}};
}

AirlineSite::Answer AirlineSite::finish_flight(FlightRecord& flight, const Json& body) {
  // A repeated filing (its answer was lost on the way) gets the same result again.
  if (flight.status == FlightStatus::filed) return {200, finish_result_json(flight)};
  if (flight.status == FlightStatus::cancelled)
    return {409, error_json(flight_text(flight.id) + " was cancelled.")};
  auto report = read_finish_report(body);
  if (!report) return {422, error_json(report.error())};
  if (stored_points_ + report->points.size() > most_stored_points) {
    return {413, error_json("This site holds no more track points: restart it.")};
  }
  stored_points_ += report->points.size();
  flight.track = merge_track(flight.uploaded, report->points);
  const auto& start = flight.start;
  const Airport* dep = data_.find_airport(start.dep);
  const Airport* arr = data_.find_airport(start.arr);
  flight.score = score_flight({.start = start,
                               .report = *report,
                               .track = flight.track,
                               .dep = dep,
                               .arr = arr,
                               .assignment = start.assignment_id.has_value()});
  flight.report = std::move(*report);
  flight.status = FlightStatus::filed;
  if (flight.score->approved) {
    data_.pilot.balance_cr += flight.score->revenue_cr;
    if (arr != nullptr) data_.pilot.current_icao = arr->icao;
    if (start.assignment_id) {
      if (AssignmentEntry* assignment = data_.find_assignment(*start.assignment_id))
        assignment->status = "flown";
    }
    if (start.fleet_id && arr != nullptr) {
      if (FleetEntry* aircraft = data_.find_fleet(*start.fleet_id)) aircraft->at = arr->icao;
    }
  }
  Json result = finish_result_json(flight);
  received_.finished.push_back({flight.id, body, result});
  return {200, result};
}

Json AirlineSite::finish_result_json(const FlightRecord& flight) const {
  const FlightScore& score = *flight.score;
  return Json{
      {"flight_id", flight.id},         {"approved", score.approved},
      {"reasons", score.reasons},       {"score", score.score},
      {"revenue_cr", score.revenue_cr}, {"distance_nm", score.distance_nm},
      {"bonus_cr", score.bonus_cr},     {"report_url", "/flights/" + std::to_string(flight.id) + "/report"}};
}

AirlineSite::Answer AirlineSite::cancel_flight(FlightRecord& flight) {
  if (flight.status == FlightStatus::filed)
    return {409, error_json(flight_text(flight.id) + " is already filed.")};
  if (flight.status == FlightStatus::open) {
    flight.status = FlightStatus::cancelled;
    received_.cancelled.push_back(flight.id);
  }
  return {200, Json{{"cancelled", true}}};
}

AirlineSite::Answer AirlineSite::add_failure(const Json& body) {
  auto rule = read_fail_rule(body);
  if (!rule) return {422, error_json(rule.error())};
  faults_.add(std::move(*rule), FaultPlan::Clock::now());
  return {200, Json{{"ok", true}}};
}

}  // namespace pelmora::airline_site
