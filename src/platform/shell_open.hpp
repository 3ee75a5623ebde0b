// Opening a web address in the pilot's default browser.
#pragma once

#include <string_view>

namespace pelmora {

// Only "http://" and "https://" addresses are handed to the system, so an address
// that came from the website can never start a program or open a local file. False
// when the address was refused, no opener could be started, or the opener said it
// failed. On Linux this waits for xdg-open, which may wait for the browser it
// starts: call it from a thread that may block.
bool shell_open(std::string_view url);

// The check shell_open applies before handing an address over.
bool is_web_address(std::string_view url);

}  // namespace pelmora
