// The heart of pelmora-msfs-bridge.exe: what the MSFS link reads goes out as the
// bridge's datagrams once Pelmora has answered, and the pilot sees one line per
// change of state.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/udp.hpp"
#include "sim/bridge/bridge_run.hpp"
#include "sim/link_message.hpp"

namespace pelmora {

struct ForwarderTimings {
  // how often the bridge announces its run, so a link started later finds it
  std::chrono::milliseconds hello_every{1000};
  // the longest a waiting message holds up a look for Pelmora's answer
  std::chrono::milliseconds answer_poll{50};
  // with no answer for this long since the start, say what to check
  std::chrono::milliseconds no_answer_hint{10000};
};

// The MSFS link's text as the bridge passes it on: where to put SimConnect.dll
// names the bridge, not the desktop program.
std::string bridge_status_text(const std::string& status);

// The line the pilot sees for a status of the MSFS link: the link's "looking" and
// "closed" texts both mean the bridge waits; any other text as it is.
std::string bridge_console_line(const std::string& status);

class BridgeForwarder {
 public:
  // `say` prints a line; `run` makes the datagrams of this run of the bridge. The
  // answers come back to `socket`, the one the datagrams leave from.
  BridgeForwarder(UdpSocket socket, Ipv4Endpoint to, bridge::BridgeRun run,
                  std::function<void(std::string)> say, ForwarderTimings timings = {});

  // Forwards until `stop` is raised or the link's channel closes; says where it
  // sends first.
  void run(LinkReceiver& messages, const std::atomic<bool>& stop);

 private:
  using Clock = std::chrono::steady_clock;

  void forward(const LinkMessage& message);
  void take_answers();
  void hint_when_unanswered(Clock::time_point now);
  void send_message(const LinkMessage& message);
  void send(const std::vector<std::byte>& datagram);

  UdpSocket socket_;
  Ipv4Endpoint to_;
  bridge::BridgeRun run_;
  std::function<void(std::string)> say_;
  ForwarderTimings timings_;
  Clock::time_point started_{};
  std::string last_line_;
  // what a Pelmora that answers later is told first
  std::optional<std::string> last_status_;
  std::optional<std::string> last_title_;
  bool send_failed_ = false;
  bool no_answer_said_ = false;
};

// A token for this run, from the system's random source; nullopt when it fails.
std::optional<std::uint64_t> fresh_bridge_token();

// Whether the bridge authenticates what it sends to `to`: always beyond this
// computer, and on it when the pilot gave a code.
bool bridge_signs(const Ipv4Endpoint& to, bool code_given);

}  // namespace pelmora
