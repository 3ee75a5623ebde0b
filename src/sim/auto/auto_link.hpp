// The automatic choice: runs several links side by side, passes their messages
// on, and keeps the first one that delivers a sample, stopping the others.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/sim_link.hpp"

namespace pelmora {

class AutoLink : public SimLink {
 public:
  explicit AutoLink(std::vector<std::unique_ptr<SimLink>> children);
  ~AutoLink() override;

  // The chosen child's key, or the automatic choice's ("auto") while none is chosen.
  std::string key() const override;
  std::string display_name() const override;
  void start(LinkSender sender) override;
  void stop() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace pelmora
