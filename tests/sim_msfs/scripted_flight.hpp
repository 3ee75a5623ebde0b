// The stand-in library flying a whole scripted flight in real time, for the
// end-to-end tests of the programs: the X-Plane stand-in's flight, handed out as
// the simulator's aircraft, one frame per 0.1 s step of the script, in order and
// none skipped, so the touchdown step always reaches the link. As the simulator
// does, it writes the touchdown velocity a few frames after contact and keeps the
// previous landing's until then; it can send system events at set times, fly a twin
// that taxies in on its second engine, not know some variables, and hold the flight
// at named points until the test releases it (holds/hold_folder.hpp): processes
// flying the same flight from the same start hold and go on alike, as they take the
// time of each release from the release itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_msfs/standin_simvars.hpp"
#include "xplane/flight_script.hpp"
#include "xplane/hold_points.hpp"

namespace pelmora::testing {

struct TimedEvent {
  double at_s = 0.0;  // since the script began
  std::string name;   // as SimConnect_SubscribeToSystemEvent names it
  std::uint32_t data = 0;
};

// MSFS crashing to the desktop: at `at_s` of the script the simulator is gone (its
// connection dead, new ones refused) for `for_s`, then starts again with the
// aircraft parked at a gate, as a pilot loads the flight where MSFS offers it.
struct CrashToDesktop {
  double at_s = 0.0;
  double for_s = 0.0;
  double lat_deg = 0.0;
  double lon_deg = 0.0;
};

struct ScriptedFlightSetup {
  std::string profile = "quick";
  double hold_parked_s = 5.0;
  // UNIX seconds at which the script began: processes given the same start fly
  // the same flight at the same moment, and a restarted one goes on where it was.
  std::optional<double> start_unix{};
  std::size_t touchdown_delay_steps = 3;
  bool twin_in_on_engine_2 = false;
  std::vector<TimedEvent> events{};
  std::vector<std::string> unknown_variables{};
  std::vector<tools::HoldPoint> hold_at{};
  std::string holds{};  // the hold folder
  std::optional<CrashToDesktop> crash_to_desktop{};
};

// From PELMORA_FAKE_SIMCONNECT_FLIGHT (the profile: "quick" or "demo"),
// PELMORA_FAKE_SIMCONNECT_HOLD (seconds parked before pushback),
// PELMORA_FAKE_SIMCONNECT_START (UNIX seconds), PELMORA_FAKE_SIMCONNECT_TOUCHDOWN_DELAY
// (frames), PELMORA_FAKE_SIMCONNECT_AIRCRAFT ("twin-in-on-engine-2"),
// PELMORA_FAKE_SIMCONNECT_EVENTS ("12.5:Pause_EX1=8;20:Pause_EX1=0", seconds since
// the start), PELMORA_FAKE_SIMCONNECT_UNKNOWN ("NAME;NAME"),
// PELMORA_FAKE_SIMCONNECT_HOLD_AT ("parked,cruise"), PELMORA_FAKE_SIMCONNECT_HOLDS
// (the hold folder, which holds need) and PELMORA_FAKE_SIMCONNECT_CRASH_TO_DESKTOP
// ("45:10:51.4713,-0.4530": at 45 s, gone for 10 s, back parked there); nullopt when
// no flight is asked for or a value can't be read.
std::optional<ScriptedFlightSetup> scripted_flight_from_environment();

class ScriptedFlight {
 public:
  // Null for an unknown profile.
  static std::unique_ptr<ScriptedFlight> make(const ScriptedFlightSetup& setup);

  // Begins handing out frames, at the step due at `now_unix`.
  void begin(double now_unix);
  // The next step's aircraft once its time has come, else nullopt.
  std::optional<standin::Aircraft> next_frame(double now_unix);
  // The events whose time has come since the last call, in order.
  std::vector<TimedEvent> due_events(double now_unix);
  // Crashed to the desktop by now, and not started again yet.
  bool gone(double now_unix) const;
  // Crashed to the desktop at some time before now.
  bool crashed_by(double now_unix) const;

  const tools::FlightScript& script() const { return script_; }

 private:
  ScriptedFlight(tools::FlightScript script, ScriptedFlightSetup setup);
  struct Hold {
    tools::HoldPoint point;
    std::size_t step = 0;
    std::optional<double> released_at{};
    bool reported = false;
  };

  standin::Aircraft aircraft_at(std::size_t step) const;
  standin::Aircraft held_aircraft(const Hold& hold) const;
  // The UNIX time the hold was released at, or nullopt while it holds.
  std::optional<double> released_at(Hold& hold, double now_unix);
  // Seconds the flight waited at the holds it reached before `script_s`; nullopt
  // while it holds at one of them.
  std::optional<double> held_before(double script_s, double now_unix);
  // The hold the flight waits at now, once it has handed out the hold's step.
  Hold* waiting_at(std::size_t next_step, double now_unix);
  // Feet per second of the last touchdown the simulator has written by `step`; 0
  // before the first.
  double touchdown_fps_at(std::size_t step) const;
  bool landed_by(std::size_t step) const;

  tools::FlightScript script_;
  ScriptedFlightSetup setup_;
  std::optional<std::size_t> next_step_;
  std::size_t next_event_ = 0;
  std::vector<Hold> holds_;  // in the flight's order
  double next_held_frame_unix_ = 0.0;
};

}  // namespace pelmora::testing
