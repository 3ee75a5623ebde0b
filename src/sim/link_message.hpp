// What a simulator link sends to the tracker.
#pragma once

#include <string>
#include <variant>

#include "core/channel.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

struct SampleMessage {
  FlightSample sample;
  // The first sample after the link found the simulator (again), or after the
  // simulator loaded a flight or came back from its menus or a replay: whatever
  // the aircraft did since the sample before, nobody saw it.
  bool reconnected = false;
  bool operator==(const SampleMessage&) const = default;
};
struct StatusMessage {
  std::string text;
  // The link couldn't start and won't by itself: a setting needs changing.
  bool problem = false;
  bool operator==(const StatusMessage&) const = default;
};
struct AircraftTitleMessage {
  std::string title;
  bool operator==(const AircraftTitleMessage&) const = default;
};

// The simulator holds the aircraft where it is (paused, in a replay, in its menus)
// and sends no samples meanwhile, or lets it go again. Sent when that changes; a
// link that loses the simulator while held says it no longer is.
struct HoldMessage {
  bool held = false;
  bool operator==(const HoldMessage&) const = default;
};

using LinkMessage = std::variant<SampleMessage, StatusMessage, AircraftTitleMessage, HoldMessage>;
using LinkSender = Sender<LinkMessage>;
using LinkReceiver = Receiver<LinkMessage>;

}  // namespace pelmora
