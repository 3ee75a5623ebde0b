// Titles, texts and captions of the modal dialogs.
#include "ui/model/pending_dialog.hpp"

#include "core/numbers.hpp"
#include "core/overloaded.hpp"
#include "core/printable.hpp"

namespace pelmora {

namespace {

// Both endings share the opening sentence, which takes the singular for exactly one point: "1
// track point kept." An arrived flight gets no advice on placing the aircraft, as it has no
// tracking to resume.
std::string unfinished_text(const dialog::UnfinishedFlight& u) {
  std::string text = "An unfinished flight was found: #" + std::to_string(u.flight_id) + " " + u.dep +
                     " to " + u.arr + ", " + std::to_string(u.points) +
                     (u.points == 1 ? " track point" : " track points") + " kept.";
  // The first sample after a resume is checked against where the track ends.
  if (u.arrived) return text + " It has arrived; only its report is still to be filed.";
  return text + " To resume, have the aircraft where tracking stopped: a jump counts as slew.";
}

}  // namespace

// The order here is the order of the buttons, so an index into this list is also an index into the
// captions. Dropping Resume shifts the others down: "Leave for later" is button 2 for a flight
// still under way and button 1 for an arrived one.
std::vector<UnfinishedChoice> unfinished_choices(const dialog::UnfinishedFlight& offer) {
  if (offer.arrived) return {UnfinishedChoice::FileNow, UnfinishedChoice::Later, UnfinishedChoice::Cancel};
  return {UnfinishedChoice::Resume, UnfinishedChoice::FileNow, UnfinishedChoice::Later,
          UnfinishedChoice::Cancel};
}

std::string_view unfinished_choice_caption(UnfinishedChoice choice) {
  switch (choice) {
    case UnfinishedChoice::Resume: return "Resume tracking";
    case UnfinishedChoice::FileNow: return "File report now";
    case UnfinishedChoice::Later: return "Leave for later";
    case UnfinishedChoice::Cancel: return "Cancel flight";
  }
  // Reached only by a value outside the enumerators; the empty caption keeps the function defined
  // for it.
  return {};
}

// The generic lambda takes the alternatives without a title of their own: filing early, cancelling
// and closing. An exact match wins over it, so a new alternative compiles without being named here
// and gets the plain title. The lambdas must share one return type, which is why the literals are
// wrapped in std::string.
std::string dialog_title(const PendingDialog& d) {
  return std::visit(Overloaded{
                        [](const dialog::Notice& n) { return n.title; },
                        [](const dialog::ConfirmTravel&) { return std::string("Travel first?"); },
                        [](const dialog::UnfinishedFlight&) { return std::string("Unfinished flight"); },
                        [](const dialog::ReportAddress&) { return std::string("Flight report"); },
                        [](const dialog::Keys&) { return std::string("Keys"); },
                        [](const auto&) { return std::string("Pelmora"); },
                    },
                    d);
}

// Notices carry error texts of the site, and the travel question its codes.
std::string dialog_text(const PendingDialog& d) {
  // The cleaning wraps the whole visit, so it covers text put together from several fields too.
  // There is no generic lambda here: an alternative added to the variant without a text fails to
  // compile.
  return printable(
      std::visit(Overloaded{
                     [](const dialog::Notice& n) { return n.text; },
                     [](const dialog::ConfirmFileEarly&) {
                       return std::string("You haven't parked yet. File the report now anyway?");
                     },
                     [](const dialog::ConfirmCancel&) {
                       return std::string("Cancel this flight? Nothing will be saved.");
                     },
                     [](const dialog::ConfirmClose&) {
                       return std::string(
                           "A flight is still being tracked. Close anyway? The flight will stay unfinished.");
                     },
                     [](const dialog::UnfinishedFlight& u) { return unfinished_text(u); },
                     [](const dialog::ReportAddress&) {
                       return std::string("No browser could be opened. The report is at this address:");
                     },
                     [](const dialog::Keys&) {
                       return std::string("Everything in the window can be reached from the keyboard:");
                     },
                     [](const dialog::ConfirmTravel& t) {
                       // This must be tested before the fare. A flight with `here` set has no fare
                       // known, so its 0 would otherwise fall through to the text that calls the
                       // trip free.
                       if (!t.here.empty()) {
                         return "You're at " + t.here + ", and this flight leaves from " + t.dep +
                                ". Buy a ticket to " + t.dep + " and start the flight?";
                       }
                       // A fare of 0 means a free trip, which gets its own wording below instead
                       // of a price.
                       if (t.fare > 0.0) {
                         return t.registration + " is parked at " + t.dep + ". Buy a ticket to " + t.dep +
                                " for " + format_thousands(t.fare) + " Cr and start the flight?";
                       }
                       return t.registration + " is parked at " + t.dep +
                              ". Travel there (free for Cadets) and start the flight?";
                     },
                 },
                 d));
}

// Positions matter to the callers: the escape and enter functions answer with an index into this
// list. The captions are views of constants and literals, so they outlive the dialog they were
// asked for.
std::vector<std::string_view> dialog_buttons(const PendingDialog& d) {
  if (std::holds_alternative<dialog::Notice>(d) || std::holds_alternative<dialog::Keys>(d))
    return {ok_caption};
  if (std::holds_alternative<dialog::ReportAddress>(d)) return {copy_caption, ok_caption};
  if (const auto* offer = std::get_if<dialog::UnfinishedFlight>(&d)) {
    std::vector<std::string_view> captions;
    // Built from the same list that the escape button is searched in, which keeps caption and
    // choice at the same index.
    for (UnfinishedChoice choice : unfinished_choices(*offer))
      captions.push_back(unfinished_choice_caption(choice));
    return captions;
  }
  return {yes_caption, no_caption};
}

// The unfinished flight needs a search because its last button is "Cancel flight", which does
// change something.
std::size_t dialog_escape_button(const PendingDialog& d) {
  if (const auto* offer = std::get_if<dialog::UnfinishedFlight>(&d)) {
    const auto choices = unfinished_choices(*offer);
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (choices[i] == UnfinishedChoice::Later) return i;
  }
  // Elsewhere the harmless button is the last one: index 0 for a lone "  OK  ", 1 for yes and no
  // or for a report's address. These lists have at least one caption, so the subtraction can't
  // wrap.
  return dialog_buttons(d).size() - 1;
}

// For cancelling and closing this gives 1, "  No  ". Filing early and travelling keep 0, "  Yes
// ", and an unfinished flight gets its first choice: resuming, or filing once it has arrived.
std::size_t dialog_enter_button(const PendingDialog& d) {
  const bool destructive =
      std::holds_alternative<dialog::ConfirmCancel>(d) || std::holds_alternative<dialog::ConfirmClose>(d);
  return destructive ? dialog_escape_button(d) : 0;
}

}  // namespace pelmora
