// The one modal question or notice the window may show, with its exact texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmora {

namespace dialog {
struct Notice {
  std::string title;
  std::string text;
};
struct ConfirmFileEarly {};
// A flight of the journal that was neither filed nor cancelled, offered at start.
struct UnfinishedFlight {
  std::int64_t local_id = 0;  // its row in the journal
  std::int32_t flight_id = 0;
  std::string dep;
  std::string arr;
  std::size_t points = 0;
  bool arrived = false;  // parked, only the report is missing
};
struct ConfirmCancel {
  // The journaled flight to cancel on the site; none for the flight being tracked.
  // "  No  " goes back to its offer.
  std::optional<UnfinishedFlight> journaled;
};
struct ConfirmClose {};
struct ConfirmTravel {
  std::string dep;
  std::string registration;
  double fare = 0.0;
  // For a flight not picked from today's list: where the pilot is instead. Such a
  // flight has no parked aircraft and no fare known before the ticket is bought.
  std::string here = {};
};
// No browser could be opened: the report's address, to copy.
struct ReportAddress {
  std::string url;
};
// The keys of the window, asked for with F1.
struct Keys {};
}  // namespace dialog

using PendingDialog =
    std::variant<dialog::Notice, dialog::ConfirmFileEarly, dialog::ConfirmCancel, dialog::ConfirmClose,
                 dialog::ConfirmTravel, dialog::UnfinishedFlight, dialog::ReportAddress, dialog::Keys>;

// What the pilot may do with an unfinished flight, in the order of its buttons.
enum class UnfinishedChoice { Resume, FileNow, Later, Cancel };
// An arrived flight has nothing left to track: resuming is not offered.
std::vector<UnfinishedChoice> unfinished_choices(const dialog::UnfinishedFlight& offer);
std::string_view unfinished_choice_caption(UnfinishedChoice choice);

inline constexpr std::string_view yes_caption = "  Yes  ";
inline constexpr std::string_view no_caption = "  No  ";
inline constexpr std::string_view ok_caption = "  OK  ";
inline constexpr std::string_view copy_caption = "Copy address";

std::string dialog_title(const PendingDialog& d);
std::string dialog_text(const PendingDialog& d);
// "  OK  " for a notice and the keys; "  Yes  ", "  No  " for the questions, where
// the first answers yes; the choices of an unfinished flight; "Copy address" and
// "  OK  " for a report's address.
std::vector<std::string_view> dialog_buttons(const PendingDialog& d);
// The button Esc presses: the one that changes nothing ("  No  ", "Leave for later").
std::size_t dialog_escape_button(const PendingDialog& d);
// The button Enter presses when none has the keyboard's focus: the first, except
// where yes loses something (cancelling a flight, closing while one is tracked).
std::size_t dialog_enter_button(const PendingDialog& d);

}  // namespace pelmora
