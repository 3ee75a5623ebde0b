// Thread names on Linux (at most 15 characters).
#include <pthread.h>

#include "platform/thread_name.hpp"

namespace pelmora {

void set_current_thread_name(const char* name) {
  pthread_setname_np(pthread_self(), name);
}

}  // namespace pelmora
