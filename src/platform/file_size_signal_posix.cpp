// SIGXFSZ ignored: a write past the limit returns EFBIG instead.
#include <signal.h>

#include "platform/file_size_signal.hpp"

namespace pelmora {

void write_past_file_size_limit_fails() {
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace pelmora
