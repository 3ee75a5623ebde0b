// One flight's site calls, made on a thread of their own ("site") one at a time and
// in the order they were asked for, so a site that is slow to answer holds up none
// of the samples.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "api/site_api.hpp"
#include "core/channel.hpp"

namespace pelmora {

class SiteThread {
 public:
  using Job = std::function<void(SiteApi&)>;

  // Without a thread (the system refused one) the calls run on the caller's thread.
  explicit SiteThread(std::shared_ptr<SiteApi> site);
  // Lets go of the thread: a call still waiting for the site finishes unheard, and
  // nothing asked for after it is made.
  ~SiteThread();
  SiteThread(const SiteThread&) = delete;
  SiteThread& operator=(const SiteThread&) = delete;

  // Runs `job` once every job posted before it has run. A job tells its own answer
  // (through a channel it holds).
  void post(Job job);

  // Runs `call` there and waits for what it returns; nullopt only when the job was
  // dropped unrun.
  template <typename F>
  auto call(F call) -> std::optional<std::invoke_result_t<F&, SiteApi&>> {
    using Result = std::invoke_result_t<F&, SiteApi&>;
    auto [tx, rx] = make_channel<Result>();
    post([call = std::move(call), tx = std::move(tx)](SiteApi& site) mutable { tx.send(call(site)); });
    return rx.recv();
  }

  const SiteApi* site() const { return site_.get(); }

 private:
  std::shared_ptr<SiteApi> site_;
  Sender<Job> jobs_;
  std::shared_ptr<std::atomic<bool>> abandoned_ = std::make_shared<std::atomic<bool>>(false);
  bool inline_ = false;
};

}  // namespace pelmora
