// The thread that makes one flight's site calls.
#include "worker/site_thread.hpp"

#include <system_error>
#include <thread>

#include "platform/thread_name.hpp"

namespace pelmora {

SiteThread::SiteThread(std::shared_ptr<SiteApi> site) : site_(std::move(site)) {
  auto [tx, rx] = make_channel<Job>();
  try {
    // The thread keeps the site to itself: a call left hanging when the flight has
    // ended still has its client.
    std::thread([site = site_, jobs = std::move(rx), abandoned = abandoned_]() mutable {
      set_current_thread_name("site");
      while (auto job = jobs.recv()) {
        if (abandoned->load()) break;
        (*job)(*site);
      }
    }).detach();
    jobs_ = std::move(tx);
  } catch (const std::system_error&) {
    inline_ = true;
  }
}

SiteThread::~SiteThread() {
  abandoned_->store(true);
}

void SiteThread::post(Job job) {
  if (inline_) {
    job(*site_);
    return;
  }
  jobs_.send(std::move(job));
}

}  // namespace pelmora
