// The one modal question or notice the window may show, with its exact texts.
#pragma once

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
struct ConfirmCancel {};
struct ConfirmClose {};
struct ConfirmTravel {
  std::string dep;
  std::string registration;
  double fare = 0.0;
};
}  // namespace dialog

using PendingDialog = std::variant<dialog::Notice, dialog::ConfirmFileEarly, dialog::ConfirmCancel,
                                   dialog::ConfirmClose, dialog::ConfirmTravel>;

inline constexpr std::string_view yes_caption = "  Yes  ";
inline constexpr std::string_view no_caption = "  No  ";
inline constexpr std::string_view ok_caption = "  OK  ";

std::string dialog_title(const PendingDialog& d);
std::string dialog_text(const PendingDialog& d);
// "  OK  " for a notice; "  Yes  ", "  No  " for the questions. The first answers yes.
std::vector<std::string_view> dialog_buttons(const PendingDialog& d);

}  // namespace pelmora
