// Playing the script out as the simulator's records.
#include "sim_msfs/scripted_flight.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "sim_msfs/simconnect_record_builder.hpp"
#include "xplane/flight_profile.hpp"

namespace pelmora::testing {
namespace {

constexpr double pounds_per_kg = 1.0 / 0.45359237;

std::optional<double> number_from(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string_view view(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

AircraftData aircraft_data(const tools::AircraftState& s, double touchdown_fps) {
  return {.title = "Cessna 172 Skyhawk",
          .lat = s.lat_deg,
          .lon = s.lon_deg,
          .alt_ft = s.alt_ft,
          .gs_kts = s.gs_kts,
          .ias_kts = s.ias_kts,
          .vs_fpm = s.vs_fpm,
          .hdg = s.heading_deg,
          .pitch_deg = -s.pitch_deg,  // the simulator counts nose down as positive
          .g = s.g,
          .on_ground = s.on_ground ? 1.0 : 0.0,
          .fuel_lbs = s.fuel_kg * pounds_per_kg,
          .parking_brake = s.parking_brake ? 1.0 : 0.0,
          .engine = s.engine_running ? 1.0 : 0.0,
          .touchdown_velocity_fps = touchdown_fps};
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
  return setup;
}

std::unique_ptr<ScriptedFlight> ScriptedFlight::make(const ScriptedFlightSetup& setup) {
  const auto profile = tools::profile_named(setup.profile);
  if (!profile) return nullptr;
  return std::unique_ptr<ScriptedFlight>(
      new ScriptedFlight(tools::FlightScript(*profile, setup.hold_parked_s), setup.start_unix));
}

ScriptedFlight::ScriptedFlight(tools::FlightScript script, std::optional<double> start_unix)
    : script_(std::move(script)), start_unix_(start_unix) {}

void ScriptedFlight::begin(double now_unix) {
  if (!start_unix_) start_unix_ = now_unix;
  const double elapsed = std::max(0.0, now_unix - *start_unix_);
  next_step_ = static_cast<std::size_t>(std::floor(elapsed / tools::FlightScript::step_s));
}

std::optional<std::vector<std::byte>> ScriptedFlight::next_record(double now_unix, std::uint32_t request) {
  if (!next_step_ || !start_unix_) return std::nullopt;
  const auto& states = script_.states();
  const std::size_t step = *next_step_;
  // Parked at the end for good: the last step again, once per step of time.
  const std::size_t shown = std::min(step, states.size() - 1);
  if (*start_unix_ + static_cast<double>(step) * tools::FlightScript::step_s > now_unix) return std::nullopt;
  next_step_ = step + 1;
  return data_record(aircraft_data(states[shown], touchdown_fps_at(shown)), request);
}

double ScriptedFlight::touchdown_fps_at(std::size_t step) const {
  const auto& states = script_.states();
  for (std::size_t i = std::min(step, states.size() - 1); i > 0; --i) {
    if (states[i].on_ground && !states[i - 1].on_ground) return -states[i - 1].vs_fpm / 60.0;
  }
  return 0.0;
}

}  // namespace pelmora::testing
