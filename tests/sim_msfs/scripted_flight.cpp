// Playing the script out as the simulator's aircraft.
#include "sim_msfs/scripted_flight.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "holds/hold_folder.hpp"
#include "xplane/flight_profile.hpp"

namespace pelmora::testing {
namespace {

constexpr double pounds_per_kg = 1.0 / 0.45359237;
constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;

std::optional<double> number_from(std::string_view view) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

// "12.5:Pause_EX1=8;20:Pause_EX1=0"
std::optional<std::vector<TimedEvent>> events_from(std::string_view text) {
  std::vector<TimedEvent> events;
  for (const auto part : split(text, ';')) {
    const auto colon = part.find(':');
    const auto equals = part.find('=');
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon)
      return std::nullopt;
    const auto at = number_from(part.substr(0, colon));
    const auto data = number_from(part.substr(equals + 1));
    if (!at || !data || *data < 0) return std::nullopt;
    events.push_back(
        {*at, std::string(part.substr(colon + 1, equals - colon - 1)), static_cast<std::uint32_t>(*data)});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.at_s < b.at_s; });
  return events;
}

}  // namespace

std::optional<ScriptedFlightSetup> scripted_flight_from_environment() {
  const char* profile = std::getenv("PELMORA_FAKE_SIMCONNECT_FLIGHT");
  if (profile == nullptr || *profile == '\0') return std::nullopt;
  ScriptedFlightSetup setup{.profile = profile};
  if (const char* hold = std::getenv("PELMORA_FAKE_SIMCONNECT_HOLD")) {
    const auto seconds = number_from(hold);
    if (!seconds || *seconds < 0.0) return std::nullopt;
    setup.hold_parked_s = *seconds;
  }
  if (const char* start = std::getenv("PELMORA_FAKE_SIMCONNECT_START")) {
    setup.start_unix = number_from(start);
    if (!setup.start_unix) return std::nullopt;
  }
  if (const char* delay = std::getenv("PELMORA_FAKE_SIMCONNECT_TOUCHDOWN_DELAY")) {
    const auto frames = number_from(delay);
    if (!frames || *frames < 0.0) return std::nullopt;
    setup.touchdown_delay_steps = static_cast<std::size_t>(*frames);
  }
  if (const char* aircraft = std::getenv("PELMORA_FAKE_SIMCONNECT_AIRCRAFT")) {
    if (std::string_view(aircraft) != "twin-in-on-engine-2") return std::nullopt;
    setup.twin_in_on_engine_2 = true;
  }
  if (const char* events = std::getenv("PELMORA_FAKE_SIMCONNECT_EVENTS")) {
    auto parsed = events_from(events);
    if (!parsed) return std::nullopt;
    setup.events = std::move(*parsed);
  }
  if (const char* unknown = std::getenv("PELMORA_FAKE_SIMCONNECT_UNKNOWN")) {
    for (const auto name : split(unknown, ';')) setup.unknown_variables.emplace_back(name);
  }
  if (const char* hold_at = std::getenv("PELMORA_FAKE_SIMCONNECT_HOLD_AT")) {
    auto points = tools::hold_points_from(hold_at);
    if (!points) return std::nullopt;
    setup.hold_at = std::move(*points);
  }
  if (const char* holds = std::getenv("PELMORA_FAKE_SIMCONNECT_HOLDS")) setup.holds = holds;
  // a hold nobody can release would keep the flight for good
  if (!setup.hold_at.empty() && setup.holds.empty()) return std::nullopt;
  if (const char* crash = std::getenv("PELMORA_FAKE_SIMCONNECT_CRASH_TO_DESKTOP")) {
    const auto parts = split(crash, ':');
    if (parts.size() != 3) return std::nullopt;
    const auto place = split(parts[2], ',');
    if (place.size() != 2) return std::nullopt;
    const auto at = number_from(parts[0]);
    const auto gone_for = number_from(parts[1]);
    const auto lat = number_from(place[0]);
    const auto lon = number_from(place[1]);
    if (!at || !gone_for || !lat || !lon || *at < 0.0 || *gone_for < 0.0) return std::nullopt;
    setup.crash_to_desktop =
        CrashToDesktop{.at_s = *at, .for_s = *gone_for, .lat_deg = *lat, .lon_deg = *lon};
  }
  return setup;
}

std::unique_ptr<ScriptedFlight> ScriptedFlight::make(const ScriptedFlightSetup& setup) {
  const auto profile = tools::profile_named(setup.profile);
  if (!profile) return nullptr;
  return std::unique_ptr<ScriptedFlight>(
      new ScriptedFlight(tools::FlightScript(*profile, setup.hold_parked_s), setup));
}

ScriptedFlight::ScriptedFlight(tools::FlightScript script, ScriptedFlightSetup setup)
    : script_(std::move(script)), setup_(std::move(setup)) {
  for (const auto point : setup_.hold_at) {
    const auto step =
        static_cast<std::size_t>(std::lround(script_.hold_time_s(point) / tools::FlightScript::step_s));
    holds_.push_back({.point = point, .step = std::min(step, script_.states().size() - 1)});
  }
  std::ranges::sort(holds_, [](const Hold& a, const Hold& b) { return a.step < b.step; });
}

std::optional<double> ScriptedFlight::released_at(Hold& hold, double now_unix) {
  if (hold.released_at) return hold.released_at;
  const tools::HoldFolder folder(setup_.holds);
  const auto name = tools::hold_point_name(hold.point);
  if (!folder.released(name)) return std::nullopt;
  // a release with no time in it counts from when it was seen
  hold.released_at = folder.released_at(name).value_or(now_unix);
  return hold.released_at;
}

std::optional<double> ScriptedFlight::held_before(double script_s, double now_unix) {
  double held_s = 0.0;
  for (Hold& hold : holds_) {
    const double at_s = static_cast<double>(hold.step) * tools::FlightScript::step_s;
    if (at_s >= script_s) break;
    const auto released = released_at(hold, now_unix);
    if (!released) return std::nullopt;
    const double reached_unix = *setup_.start_unix + at_s + held_s;
    held_s += std::max(0.0, *released - reached_unix);
  }
  return held_s;
}

ScriptedFlight::Hold* ScriptedFlight::waiting_at(std::size_t next_step, double now_unix) {
  for (Hold& hold : holds_) {
    if (hold.step >= next_step) return nullptr;
    if (!released_at(hold, now_unix)) return &hold;
  }
  return nullptr;
}

void ScriptedFlight::begin(double now_unix) {
  if (!setup_.start_unix) setup_.start_unix = now_unix;
  // Where the flight is now: the holds reached so far count from their releases.
  double held_s = 0.0;
  std::optional<std::size_t> waiting;
  for (Hold& hold : holds_) {
    const double at_s = static_cast<double>(hold.step) * tools::FlightScript::step_s;
    const double reached_unix = *setup_.start_unix + at_s + held_s;
    if (now_unix < reached_unix) break;
    const auto released = released_at(hold, now_unix);
    if (!released) {
      waiting = hold.step + 1;
      break;
    }
    held_s += std::max(0.0, *released - reached_unix);
  }
  const double elapsed = std::max(0.0, now_unix - *setup_.start_unix - held_s);
  next_step_ = waiting.value_or(static_cast<std::size_t>(std::floor(elapsed / tools::FlightScript::step_s)));
  next_held_frame_unix_ = now_unix;
  next_event_ = 0;
  const double script_s = waiting ? static_cast<double>(*waiting) * tools::FlightScript::step_s : elapsed;
  while (next_event_ < setup_.events.size() && setup_.events[next_event_].at_s < script_s) ++next_event_;
}

std::optional<standin::Aircraft> ScriptedFlight::next_frame(double now_unix) {
  if (!next_step_ || !setup_.start_unix) return std::nullopt;
  const std::size_t step = *next_step_;
  if (Hold* hold = waiting_at(step, now_unix)) {
    if (!hold->reported) {
      hold->reported = true;
      tools::HoldFolder(setup_.holds).report_reached(tools::hold_point_name(hold->point));
    }
    // Held: the same aircraft once per step of time.
    if (now_unix < next_held_frame_unix_) return std::nullopt;
    next_held_frame_unix_ =
        std::max(next_held_frame_unix_ + tools::FlightScript::step_s, now_unix - tools::FlightScript::step_s);
    return held_aircraft(*hold);
  }
  const double script_s = static_cast<double>(step) * tools::FlightScript::step_s;
  const auto held_s = held_before(script_s, now_unix);
  if (!held_s || *setup_.start_unix + script_s + *held_s > now_unix) return std::nullopt;
  next_step_ = step + 1;
  next_held_frame_unix_ = *setup_.start_unix + script_s + *held_s + tools::FlightScript::step_s;
  // Parked at the end for good: the last step again, once per step of time.
  return aircraft_at(std::min(step, script_.states().size() - 1));
}

std::vector<TimedEvent> ScriptedFlight::due_events(double now_unix) {
  std::vector<TimedEvent> due;
  if (!next_step_ || !setup_.start_unix) return due;
  while (next_event_ < setup_.events.size()) {
    const auto held_s = held_before(setup_.events[next_event_].at_s, now_unix);
    if (!held_s || *setup_.start_unix + setup_.events[next_event_].at_s + *held_s > now_unix) break;
    due.push_back(setup_.events[next_event_++]);
  }
  return due;
}

bool ScriptedFlight::crashed_by(double now_unix) const {
  const auto& crash = setup_.crash_to_desktop;
  return crash && setup_.start_unix && now_unix >= *setup_.start_unix + crash->at_s;
}

bool ScriptedFlight::gone(double now_unix) const {
  const auto& crash = setup_.crash_to_desktop;
  return crashed_by(now_unix) && now_unix < *setup_.start_unix + crash->at_s + crash->for_s;
}

standin::Aircraft ScriptedFlight::held_aircraft(const Hold& hold) const {
  standin::Aircraft aircraft = aircraft_at(hold.step);
  const tools::AircraftState held = script_.held_state(hold.point);
  aircraft.set("GROUND VELOCITY", held.gs_kts);
  aircraft.set("AIRSPEED INDICATED", held.ias_kts);
  return aircraft;
}

standin::Aircraft ScriptedFlight::aircraft_at(std::size_t step) const {
  if (const auto& crash = setup_.crash_to_desktop;
      crash && static_cast<double>(step) * tools::FlightScript::step_s >= crash->at_s) {
    // started again after the crash: parked at the gate, brake set, engine off
    const auto& first = script_.states().front();
    standin::Aircraft parked;
    parked.set("PLANE LATITUDE", crash->lat_deg * radians_per_degree);
    parked.set("PLANE LONGITUDE", crash->lon_deg * radians_per_degree);
    parked.set("PLANE ALTITUDE", first.alt_ft);
    parked.set("PLANE HEADING DEGREES TRUE", first.heading_deg * radians_per_degree);
    parked.set("G FORCE", 1.0);
    parked.set("SIM ON GROUND", 1.0);
    parked.set("FUEL TOTAL QUANTITY WEIGHT", first.fuel_kg * pounds_per_kg);
    parked.set("SIMULATION RATE", 1.0);
    parked.set("BRAKE PARKING POSITION", 1.0);
    parked.set("NUMBER OF ENGINES", 1);
    return parked;
  }
  const auto& s = script_.states()[step];
  standin::Aircraft aircraft;
  aircraft.set("PLANE LATITUDE", s.lat_deg * radians_per_degree);
  aircraft.set("PLANE LONGITUDE", s.lon_deg * radians_per_degree);
  aircraft.set("PLANE ALTITUDE", s.alt_ft);
  aircraft.set("GROUND VELOCITY", s.gs_kts);
  aircraft.set("AIRSPEED INDICATED", s.ias_kts);
  aircraft.set("VERTICAL SPEED", s.vs_fpm / 60.0);
  aircraft.set("PLANE HEADING DEGREES TRUE", s.heading_deg * radians_per_degree);
  aircraft.set("PLANE PITCH DEGREES", -s.pitch_deg * radians_per_degree);  // nose down positive
  aircraft.set("G FORCE", s.g);
  aircraft.set("SIM ON GROUND", s.on_ground ? 1.0 : 0.0);
  aircraft.set("FUEL TOTAL QUANTITY WEIGHT", s.fuel_kg * pounds_per_kg);
  aircraft.set("SIMULATION RATE", 1.0);
  aircraft.set("BRAKE PARKING POSITION", s.parking_brake ? 1.0 : 0.0);
  aircraft.set("PLANE TOUCHDOWN NORMAL VELOCITY", touchdown_fps_at(step));
  const double engine = s.engine_running ? 1.0 : 0.0;
  if (setup_.twin_in_on_engine_2) {
    aircraft.set("NUMBER OF ENGINES", 2);
    aircraft.set("GENERAL ENG COMBUSTION:1", landed_by(step) ? 0.0 : engine);
    aircraft.set("GENERAL ENG COMBUSTION:2", engine);
  } else {
    aircraft.set("NUMBER OF ENGINES", 1);
    aircraft.set("GENERAL ENG COMBUSTION:1", engine);
  }
  return aircraft;
}

bool ScriptedFlight::landed_by(std::size_t step) const {
  const auto& states = script_.states();
  bool airborne = false;
  for (std::size_t i = 0; i <= std::min(step, states.size() - 1); ++i) {
    if (!states[i].on_ground) airborne = true;
    if (airborne && states[i].on_ground) return true;
  }
  return false;
}

double ScriptedFlight::touchdown_fps_at(std::size_t step) const {
  const auto& states = script_.states();
  const std::size_t delay = setup_.touchdown_delay_steps;
  for (std::size_t i = std::min(step, states.size() - 1); i > 0; --i) {
    const bool contact = states[i].on_ground && !states[i - 1].on_ground;
    if (contact && i + delay <= step) return -states[i - 1].vs_fpm / 60.0;
  }
  return 0.0;
}

}  // namespace pelmora::testing
