// The interface every simulator link offers to the tracker.
#pragma once

#include <string>

#include "sim/link_message.hpp"

namespace pelmora {

class SimLink {
 public:
  virtual ~SimLink() = default;

  // The simulator read: "msfs" (directly or through the bridge), "xplane", or
  // "auto" while an automatic link has chosen none.
  virtual std::string key() const = 0;
  virtual std::string display_name() const = 0;

  // Starts the worker(s) and returns without waiting for the simulator. Failures
  // arrive as Status messages on the channel, never here.
  virtual void start(LinkSender sender) = 0;

  // Tells the worker(s) to end and returns at once.
  virtual void stop() = 0;
};

}  // namespace pelmora
