// The stand-in library flying a whole scripted flight in real time, for the
// end-to-end tests of the programs: the X-Plane stand-in's flight, handed out as
// the simulator's data records. One record per 0.1 s step of the script, in order
// and none skipped, so the touchdown step always reaches the link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xplane/flight_script.hpp"

namespace pelmora::testing {

struct ScriptedFlightSetup {
  std::string profile = "quick";
  double hold_parked_s = 5.0;
  // UNIX seconds at which the script began: processes given the same start fly
  // the same flight at the same moment, and a restarted one goes on where it was.
  std::optional<double> start_unix{};
};

// From PELMORA_FAKE_SIMCONNECT_FLIGHT (the profile: "quick" or "demo"),
// PELMORA_FAKE_SIMCONNECT_HOLD (seconds parked before pushback) and
// PELMORA_FAKE_SIMCONNECT_START (UNIX seconds); nullopt when no flight is asked for
// or a value can't be read.
std::optional<ScriptedFlightSetup> scripted_flight_from_environment();

class ScriptedFlight {
 public:
  // Null for an unknown profile.
  static std::unique_ptr<ScriptedFlight> make(const ScriptedFlightSetup& setup);

  // Begins handing out records, at the step due at `now_unix`.
  void begin(double now_unix);
  // The next step's data record for `request` once its time has come, else nullopt.
  std::optional<std::vector<std::byte>> next_record(double now_unix, std::uint32_t request);

  const tools::FlightScript& script() const { return script_; }

 private:
  ScriptedFlight(tools::FlightScript script, std::optional<double> start_unix);
  // Feet per second of the last touchdown at or before `step`, as the simulator
  // keeps it until the next one; 0 before the first.
  double touchdown_fps_at(std::size_t step) const;

  tools::FlightScript script_;
  std::optional<double> start_unix_;
  std::optional<std::size_t> next_step_;
};

}  // namespace pelmora::testing
