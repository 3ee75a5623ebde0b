// What a simulator link sends to the tracker.
#pragma once

#include <string>
#include <variant>

#include "core/channel.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

struct SampleMessage {
  FlightSample sample;
};
struct StatusMessage {
  std::string text;
};
struct AircraftTitleMessage {
  std::string title;
};

using LinkMessage = std::variant<SampleMessage, StatusMessage, AircraftTitleMessage>;
using LinkSender = Sender<LinkMessage>;
using LinkReceiver = Receiver<LinkMessage>;

}  // namespace pelmora
