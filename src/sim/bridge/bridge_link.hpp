// The simulator link that reads MSFS through the bridge: pelmora-msfs-bridge.exe
// runs SimConnect inside the simulator's own (Wine or Windows) world and sends
// what it reads here over UDP.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/udp.hpp"
#include "sim/sim_link.hpp"

namespace pelmora {

struct BridgeTimings {
  // nothing from the bridge for longer than this means it is gone
  std::chrono::milliseconds silence{3000};
  // the longest a receive blocks, so a stop is noticed within this time
  std::chrono::milliseconds receive_timeout{500};
  // the bridge sends at most 20 samples a second (ground changes included), so
  // this is room for jitter; beyond it a flood is dropped
  std::chrono::milliseconds flood_window{1000};
  int messages_per_window = 40;
};

namespace bridge {
struct Listener;
}

class BridgeLink final : public SimLink {
 public:
  // `host` is where the bridge runs; blank means this computer. Datagrams from
  // any other address are ignored. `code` is the pairing code the bridge shows:
  // a bridge on another computer is heard only with it, and one on this computer
  // too when it is given. Nothing touches the network before `start`.
  BridgeLink(std::string host, std::uint16_t port, std::string code = {}, BridgeTimings timings = {});
  ~BridgeLink() override;
  BridgeLink(const BridgeLink&) = delete;
  BridgeLink& operator=(const BridgeLink&) = delete;

  std::string key() const override;
  std::string display_name() const override;

  // Opens the bridge port (on loopback only, unless the bridge is elsewhere) and
  // starts the "bridge" thread. Ignored while the link runs.
  void start(LinkSender sender) override;

  // The thread ends within one receive timeout.
  void stop() override;

  // Datagrams from the bridge's address that were not of the format, since start.
  std::uint64_t malformed_datagrams() const;
  // Datagrams of the format refused since start: without the pairing code, with
  // another code, or sent again.
  std::uint64_t refused_datagrams() const;

 private:
  std::string host_;
  std::uint16_t port_;
  std::string code_;
  BridgeTimings timings_;
  std::shared_ptr<bridge::Listener> listener_;  // present while running
};

}  // namespace pelmora
