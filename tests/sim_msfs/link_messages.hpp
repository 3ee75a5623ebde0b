// Reading what a link sends, with generous deadlines instead of sleeps.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/link_message.hpp"
#include "support/state_limit.hpp"

namespace pelmora::testing {

inline constexpr std::chrono::seconds message_deadline = test_support::state_limit;

inline std::optional<LinkMessage> next_message(LinkReceiver& receiver,
                                               std::chrono::milliseconds timeout = message_deadline) {
  auto [status, message] = receiver.recv_for(timeout);
  return message;
}

// Short text for assertions: "status: …", "title: …", "held", "let go" or "sample".
inline std::string describe(const LinkMessage& message) {
  if (const auto* status = std::get_if<StatusMessage>(&message)) return "status: " + status->text;
  if (const auto* title = std::get_if<AircraftTitleMessage>(&message)) return "title: " + title->title;
  if (const auto* hold = std::get_if<HoldMessage>(&message)) return hold->held ? "held" : "let go";
  return "sample";
}

// Everything sent until the channel closes; false in `closed` when the deadline came first.
inline std::vector<LinkMessage> drain_until_closed(LinkReceiver& receiver, bool& closed,
                                                   std::chrono::milliseconds timeout = message_deadline) {
  std::vector<LinkMessage> messages;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto [status, message] = receiver.recv_until(deadline);
    if (status == RecvStatus::Value) {
      messages.push_back(std::move(*message));
      continue;
    }
    closed = status == RecvStatus::Closed;
    return messages;
  }
}

}  // namespace pelmora::testing
