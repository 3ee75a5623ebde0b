// The simulator link for Microsoft Flight Simulator, through SimConnect.dll
// loaded at run time.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "sim/msfs/msfs_worker.hpp"
#include "sim/sim_link.hpp"

namespace pelmora {

class MsfsLink : public SimLink {
 public:
  explicit MsfsLink(MsfsTimings timings = {});
  ~MsfsLink() override;

  // From the simulator table.
  std::string key() const override;
  std::string display_name() const override;
  void start(LinkSender sender) override;
  void stop() override;

 private:
  MsfsTimings timings_;
  // Each start gets a fresh flag, so a worker told to stop stays stopped even
  // when the link is started again before that worker has noticed.
  std::shared_ptr<std::atomic<bool>> stop_flag_;
  bool running_ = false;
};

}  // namespace pelmora
