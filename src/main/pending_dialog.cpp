// Titles, texts and captions of the modal dialogs.
#include "main/pending_dialog.hpp"

#include "core/numbers.hpp"
#include "core/overloaded.hpp"
#include "core/printable.hpp"

namespace pelmora {

std::string dialog_title(const PendingDialog& d) {
  return std::visit(Overloaded{
                        [](const dialog::Notice& n) { return n.title; },
                        [](const dialog::ConfirmTravel&) { return std::string("Travel first?"); },
                        [](const auto&) { return std::string("Pelmora"); },
                    },
                    d);
}

// Notices carry error texts of the site, and the travel question its codes.
std::string dialog_text(const PendingDialog& d) {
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
                     [](const dialog::ConfirmTravel& t) {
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

std::vector<std::string_view> dialog_buttons(const PendingDialog& d) {
  if (std::holds_alternative<dialog::Notice>(d)) return {ok_caption};
  return {yes_caption, no_caption};
}

}  // namespace pelmora
