// The status strip: one line, always in view, of what the flight is waiting for
// in the pilot's words, and the one button that helps.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "session/discontinuity.hpp"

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
  // No sample for a few seconds: the sample time (UNIX seconds) of the last one.
  std::optional<double> last_heard_t;
  // No sample for a minute from the simulator of this name, which doesn't hold
  // the aircraft: it is taken for lost.
  std::optional<std::string> lost_sim;
  // The aircraft came back where the flight didn't take it: only the pilot files it now.
  std::optional<Discontinuity> came_back;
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

// The simulator sent nothing for a minute and doesn't hold the aircraft: "No data
// from X-Plane since 14:02:31: start it again and load the flight where it was, or
// file or cancel the flight."
std::string sim_lost_text(std::string_view sim_name, double last_sample_t);

// The aircraft came back where the flight didn't take it: what the pilot can do.
std::string came_back_advice(const Discontinuity& came_back);

// Under the "Now" box's headline while no sample comes: "last heard 14:02:31";
// none while the figures are live.
std::optional<std::string> last_heard_text(const TrackingModel& tracking);

// "14:02" in local time.
std::string hours_minutes(std::time_t at);

}  // namespace pelmora
