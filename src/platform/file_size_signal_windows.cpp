// Windows has no file-size signal: a write past a quota already fails as an error.
#include "platform/file_size_signal.hpp"

namespace pelmora {

void write_past_file_size_limit_fails() {}

}  // namespace pelmora
