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
