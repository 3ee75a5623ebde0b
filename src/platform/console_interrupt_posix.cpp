// Ctrl+C on Linux: SIGINT stays blocked in every thread and one thread takes it with sigwait.
#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>

#include "platform/console_interrupt.hpp"
#include "platform/thread_name.hpp"

namespace pelmora {

namespace {
sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}
}  // namespace

void block_console_interrupt() {
  const sigset_t set = interrupt_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool watch_console_interrupt(std::function<void()> on_interrupt) {
  try {
    std::thread([on_interrupt = std::move(on_interrupt)] {
      set_current_thread_name("interrupt");
      const sigset_t set = interrupt_set();
      for (;;) {
        int received = 0;
        if (sigwait(&set, &received) == 0 && received == SIGINT) on_interrupt();
      }
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace pelmora
