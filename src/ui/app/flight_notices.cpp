/*
 * Decides from a flight's progress, upload answers and filing result whether a notice is due now,
 * returning at most one per call. failing_since_ holds the first failure of an unbroken run, and
 * both progress and failed answers test it against the limit, so an outage is noticed between
 * uploads too. flight_started must come before a flight's first progress, or state from the
 * previous flight carries over.
 */
#include "ui/app/flight_notices.hpp"

#include <cstdlib>
#include <string>

#include "core/numbers.hpp"
#include "ui/app/tracking_texts.hpp"

namespace pelmora {

namespace {

DesktopNotice touchdown_notice(const Landing& landing) {
  const auto fpm = std::abs(static_cast<long long>(landing.fpm));
  return {"Touchdown", std::to_string(fpm) + " fpm · " + fixed_decimals(landing.g, 2) + " G"};
}

}  // namespace

void FlightNotices::flight_started() {
  first_progress_ = true;
  landed_ = false;
  failing_since_.reset();
  outage_said_ = false;
}

std::optional<DesktopNotice> FlightNotices::on_progress(const FlightProgress& progress,
                                                        Clock::time_point now) {
  const bool landed = progress.landing.has_value();
  const bool news = landed && !landed_ && !first_progress_;
  first_progress_ = false;
  landed_ = landed;
  // A touchdown goes first; an outage due at the same moment isn't marked as said, so a later call
  // still reports it.
  if (news) return touchdown_notice(*progress.landing);
  return outage_notice(now);
}

std::optional<DesktopNotice> FlightNotices::on_site_answer(bool accepted, Clock::time_point now) {
  if (accepted) {
    failing_since_.reset();
    outage_said_ = false;
    return std::nullopt;
  }
  if (!failing_since_) failing_since_ = now;
  return outage_notice(now);
}

std::optional<DesktopNotice> FlightNotices::on_filed(const SiteResult<FinishResult>& result,
                                                     Clock::time_point now) {
  // A failed filing counts as a failed answer and may itself bring the outage notice.
  if (!result) return on_site_answer(false, now);
  on_site_answer(true, now);
  return DesktopNotice{"Flight report filed", filed_result_text(*result)};
}

std::optional<DesktopNotice> FlightNotices::outage_notice(Clock::time_point now) {
  // With the default two minutes, a failure at 10:00:00 gives nothing at 10:01:59; at 10:02:50 the
  // notice says 2 min, as the count is cut to whole minutes.
  if (!failing_since_ || outage_said_ || now - *failing_since_ < outage_after_) return std::nullopt;
  outage_said_ = true;
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - *failing_since_).count();
  return DesktopNotice{"The airline site isn't answering",
                       "No answer for " + std::to_string(minutes) +
                           " min. Pelmora keeps the track and sends it once the site is back."};
}

}  // namespace pelmora
