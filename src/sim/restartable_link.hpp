// A link whose inside can be replaced while a flight waits for its simulator: the
// tracker holds the link, the front end a switch that starts another one on the
// same channel, so a wrong X-Plane PC is mended without ending the flight.
#pragma once

#include <memory>
#include <string>

#include "sim/sim_link.hpp"

namespace pelmora {

class LinkSwitch {
 public:
  // Stops the link inside and starts `next` in its place on the same channel;
  // false (and `next` dropped) once the tracker has stopped the link, the first
  // link inside has ended, or the switch has let go. A replacement that ends
  // before the switch lets go leaves the channel open for the next one.
  bool replace(std::unique_ptr<SimLink> next);
  // The link has delivered: it stays as it is.
  void let_go();

  struct Shared;
  explicit LinkSwitch(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

 private:
  std::shared_ptr<Shared> shared_;
};

class RestartableLink : public SimLink {
 public:
  explicit RestartableLink(std::unique_ptr<SimLink> first);
  ~RestartableLink() override;

  std::shared_ptr<LinkSwitch> control() const;

  std::string key() const override;
  std::string display_name() const override;
  void start(LinkSender sender) override;
  void stop() override;

 private:
  std::shared_ptr<LinkSwitch::Shared> shared_;
};

}  // namespace pelmora
