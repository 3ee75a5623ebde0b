// Starting and stopping the SimConnect worker; the worker is never joined.
#include "sim/msfs/msfs_link.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "sim/sim_table.hpp"

namespace pelmora {

MsfsLink::MsfsLink(MsfsTimings timings)
    : timings_(timings), stop_flag_(std::make_shared<std::atomic<bool>>(false)) {}

MsfsLink::~MsfsLink() {
  stop_flag_->store(true);
}

std::string MsfsLink::key() const {
  return std::string(sim_descriptor(SimChoice::Msfs).key);
}

std::string MsfsLink::display_name() const {
  return std::string(sim_descriptor(SimChoice::Msfs).display_name);
}

void MsfsLink::start(LinkSender sender) {
  if (running_) return;
  running_ = true;
  stop_flag_ = std::make_shared<std::atomic<bool>>(false);
  const LinkSender report = sender;
  try {
    auto worker = std::make_unique<SimConnectWorker>(std::move(sender), stop_flag_, timings_,
                                                     current_simconnect_search());
    std::thread([worker = std::move(worker)] { worker->run(); }).detach();
  } catch (const std::system_error& error) {
    running_ = false;
    report.send(StatusMessage{std::string("Can't start the SimConnect thread: ") + error.what()});
  }
}

void MsfsLink::stop() {
  stop_flag_->store(true);
  running_ = false;
}

}  // namespace pelmora
