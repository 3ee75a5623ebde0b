// Opening a web address in the pilot's default browser.
#pragma once

#include <string_view>

namespace pelmora {

// Only "http://" and "https://" addresses are handed to the system, so an address
// that came from the website can never start a program or open a local file. False
// when the address was refused or could not be handed over; whether the browser then
// shows it is the system's business, and callers may ignore the result.
bool shell_open(std::string_view url);

// The check shell_open applies before handing an address over.
bool is_web_address(std::string_view url);

}  // namespace pelmora
