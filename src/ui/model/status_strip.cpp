// What the status strip says, from the state of the flight alone.
#include "ui/model/status_strip.hpp"

#include <array>
#include <cmath>

#include "core/text.hpp"
#include "platform/local_time.hpp"
#include "ui/model/site_account.hpp"
#include "ui/model/tracking_model.hpp"

namespace pelmora {

namespace {

// The first match wins: a ticket being bought, then the flight just filed, then the sign-in, then
// the invitation to start. A filed result therefore stays in view even when nobody is signed in.
StatusStrip between_flights(const TrackingModel& tracking, const SiteAccount& account) {
  if (tracking.travel_busy)
    return {"Buying the ticket; the flight starts when you're there…", StripTone::Busy};
  if (tracking.result) {
    // the verdict is on the card above
    return {"Report filed.", StripTone::Quiet,
            tracking.report_url ? StripAction::OpenReport : StripAction::None};
  }
  if (!account.pilot_id) {
    if (account.pilot_busy) return {"Signing in…", StripTone::Busy};
    // A refused key is said in red under "Airline website"; the strip says what to do.
    const bool refused = account.pilot_line_colour == pilot_failed_colour;
    // The refusal is read from the colour of the pilot line. With no colour set the comparison is
    // false, so a pilot who has not tried yet sees the same words in the quiet tone.
    return {
        "Sign in first: type your airline's site address and API key under \"Airline website\" and "
        "press \"Test\".",
        refused ? StripTone::Trouble : StripTone::Quiet};
  }
  return {"No flight tracked. Pick a flight or fill one in, then press \"Start tracking\".",
          StripTone::Quiet};
}

// Whole seconds left, never below zero; the wait runs on the samples' clock, so
// a paused simulator holds it.
long seconds_left(double retry_t, double now_t) {
  // Rounding up keeps the count at 1 until the moment has come: a retry at 130 seen at 127.4
  // leaves 2.6, shown as 3, and at 130 or later the result is 0.
  const double left = std::ceil(retry_t - now_t);
  return left > 0.0 ? static_cast<long>(left) : 0L;
}

// Call this only with `filing_retry_t` set, as the caller checks: it is dereferenced below.
StatusStrip filing(const TrackingModel& tracking) {
  const FlightWaits& waits = tracking.waits;
  if (!tracking.can_file) return {"Filing the report…", StripTone::Busy};
  // Without a sample time the retry time stands in for now, which leaves 0 and reads as trying
  // again now.
  const long left = seconds_left(*waits.filing_retry_t, waits.sample_t.value_or(*waits.filing_retry_t));
  // An empty reason selects the wording without one. With a reason, the countdown starts a
  // sentence of its own, hence the capital letter.
  const std::string reason = as_sentence(waits.filing_refusal.value_or(""));
  std::string text;
  if (reason.empty()) {
    text = "Filing the report… ";
    text += left > 0 ? "next try in " + std::to_string(left) + " s" : "trying again now";
  } else {
    text = "Filing failed: " + reason + " ";
    text += left > 0 ? "Next try in " + std::to_string(left) + " s" : "Trying again now";
  }
  return {text, StripTone::Trouble, StripAction::FileReportNow};
}

// The strip during a flight, and whether it tells what the link said.
struct FlightStrip {
  StatusStrip strip;
  bool tells_link = false;
};

// The order ranks the troubles. Before the first sample just the link counts; after it a filing
// comes first, then a lost simulator, an aircraft that came back elsewhere and a silent site.
// `tells_link` is set where the strip already carries the link's words.
FlightStrip during_flight(const TrackingModel& tracking) {
  const FlightWaits& waits = tracking.waits;
  if (!waits.sampled) {
    if (waits.link_problem) {
      return {{*waits.link_problem + " Change the Simulator settings to try again; the flight stays open.",
               StripTone::Trouble},
              true};
    }
    return {{tracking.sim_status, StripTone::Busy}, true};
  }
  if (waits.filing_retry_t) return {filing(tracking)};
  if (!tracking.can_file) return {{"Filing the report…", StripTone::Busy}};
  // Both values are needed, since the text names the simulator and the time; with one missing the
  // checks below decide.
  if (waits.lost_sim && waits.last_heard_t) {
    return {{sim_lost_text(*waits.lost_sim, *waits.last_heard_t), StripTone::Trouble,
             StripAction::FileReportNow}};
  }
  if (waits.came_back) {
    return {{came_back_advice(*waits.came_back), StripTone::Trouble, StripAction::FileReportNow}};
  }
  if (waits.site_down_since) {
    return {{"Site not answering since " + *waits.site_down_since + " — points kept", StripTone::Trouble}};
  }
  return {{"Tracking · " + tracking.sim_status, StripTone::Quiet}, true};
}

}  // namespace

std::string_view strip_action_caption(StripAction action) {
  switch (action) {
    case StripAction::FileReportNow: return file_report_now_caption;
    case StripAction::OpenReport: return open_report_caption;
    case StripAction::None: break;
  }
  // No button to label: `None` breaks out of the switch and ends here.
  return {};
}

StatusStrip status_strip(const TrackingModel& tracking, const SiteAccount& account) {
  if (!tracking.active) return between_flights(tracking, account);
  return during_flight(tracking).strip;
}

// Asks the same function that builds the strip, so the two lines can't disagree about who tells
// the link's words. Between flights the simulator status is returned as it is.
std::string status_line_text(const TrackingModel& tracking) {
  if (tracking.active && during_flight(tracking).tells_link) return {};
  return tracking.sim_status;
}

std::string sim_lost_text(std::string_view sim_name, double last_sample_t) {
  return "No data from " + std::string(sim_name) + " since " + local_time_hms(last_sample_t) +
         ": start it again and load the flight where it was, or file or cancel the flight.";
}

// The two texts differ in what the pilot is filing: a flight without a landing, or one where the
// aircraft was moved.
std::string came_back_advice(const Discontinuity& came_back) {
  return came_back.no_landing
             ? "No landing was seen: file the flight as it stands (without a landing, counted "
               "as slew) or cancel it."
             : "The aircraft was moved: file the flight as it stands (counted as slew) or "
               "cancel it.";
}

// An idle tracker gives none even if a time is left over in the waits.
std::optional<std::string> last_heard_text(const TrackingModel& tracking) {
  if (!tracking.active || !tracking.waits.last_heard_t) return std::nullopt;
  return "last heard " + local_time_hms(*tracking.waits.last_heard_t);
}

std::string hours_minutes(std::time_t at) {
  std::tm local{};
#ifdef _WIN32
  // The two platforms take the arguments in opposite order; both fill the caller's own struct
  // instead of a shared one.
  localtime_s(&local, &at);
#else
  localtime_r(&at, &local);
#endif
  std::array<char, 8> text{};
  // "14:02" takes five characters and a terminator, so eight are enough. strftime returns the
  // length without the terminator, and 0 would give an empty string.
  const std::size_t n = std::strftime(text.data(), text.size(), "%H:%M", &local);
  return std::string(text.data(), n);
}

}  // namespace pelmora
