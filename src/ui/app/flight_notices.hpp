// Which moments of a flight become desktop notices: the touchdown, the filing's
// result and a site that has not answered for a while — the things a pilot flying
// full-screen wants to know without looking at the window.
#pragma once

#include <chrono>
#include <optional>

#include "api/records.hpp"
#include "api/site_error.hpp"
#include "platform/desktop_notice.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

class FlightNotices {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FlightNotices(Clock::duration outage_after = std::chrono::minutes(2))
      : outage_after_(outage_after) {}

  // A flight starts or is resumed: what its first progress already holds (the
  // landing of a resumed flight) is not news.
  void flight_started();
  std::optional<DesktopNotice> on_progress(const FlightProgress& progress, Clock::time_point now);
  // An upload of the track was answered (accepted) or not.
  std::optional<DesktopNotice> on_site_answer(bool accepted, Clock::time_point now);
  std::optional<DesktopNotice> on_filed(const SiteResult<FinishResult>& result, Clock::time_point now);

 private:
  std::optional<DesktopNotice> outage_notice(Clock::time_point now);

  Clock::duration outage_after_;
  bool first_progress_ = true;
  bool landed_ = false;
  // Since when the site has failed every call; said once per outage.
  std::optional<Clock::time_point> failing_since_;
  bool outage_said_ = false;
};

}  // namespace pelmora
