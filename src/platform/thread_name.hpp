// Names the calling thread so debuggers and process listings show "tracker", "xplane", ….
#pragma once

namespace pelmora {

void set_current_thread_name(const char* name);

}  // namespace pelmora
