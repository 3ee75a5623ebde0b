// What a simulator link sends to the tracker.
#pragma once

#include <string>
#include <variant>

#include "core/channel.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

struct SampleMessage {
  FlightSample sample;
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

using LinkMessage = std::variant<SampleMessage, StatusMessage, AircraftTitleMessage>;
using LinkSender = Sender<LinkMessage>;
using LinkReceiver = Receiver<LinkMessage>;

}  // namespace pelmora
