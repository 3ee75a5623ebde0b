// The status strip: one line, always in view, of what the flight is waiting for
// in the pilot's words, and the one button that helps.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

struct TrackingModel;
struct SiteAccount;

// What the flight waits for, kept from the tracker's events.
struct FlightWaits {
  // The link has delivered a sample for this flight; until then its settings may change.
  bool sampled = false;
  // Sample time of the latest sample shown: the clock of the filing countdown.
  std::optional<double> sample_t;
  // Sample time at which the tracker files again by itself after a refusal.
  std::optional<double> filing_retry_t;
  // The link couldn't start; held until it delivers or is started again.
  std::optional<std::string> link_problem;
  // Local "%H:%M" of the first refused upload of an outage.
  std::optional<std::string> site_down_since;
  // What the site said when it last refused the report.
  std::optional<std::string> filing_refusal;
};

enum class StripAction { None, FileReportNow, OpenReport };
enum class StripTone { Quiet, Busy, Trouble };

struct StatusStrip {
  std::string text;
  StripTone tone = StripTone::Quiet;
  StripAction action = StripAction::None;
  bool operator==(const StatusStrip&) const = default;
};

// The captions the strip's buttons share with the buttons of the same action.
inline constexpr std::string_view file_report_now_caption = "File report now";
inline constexpr std::string_view open_report_caption = "Open flight report";

// The caption of the strip's button; empty for none.
std::string_view strip_action_caption(StripAction action);

// Between flights the strip asks for the sign-in first, while nobody is signed in.
StatusStrip status_strip(const TrackingModel& tracking, const SiteAccount& account);

// The simulator's words for the line above the "Now" box: none while the strip says
// them, so that what went wrong is told in one place.
std::string status_line_text(const TrackingModel& tracking);

// "14:02" in local time.
std::string hours_minutes(std::time_t at);

}  // namespace pelmora
