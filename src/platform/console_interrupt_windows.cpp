// Ctrl+C on Windows: the system calls the control handler on a thread of its own;
// the handler only counts the press, and one thread of ours runs the callback.
#include <windows.h>

#include <climits>
#include <system_error>
#include <thread>

#include "platform/console_interrupt.hpp"
#include "platform/thread_name.hpp"

namespace pelmora {

namespace {

// One count per Ctrl+C not yet handled; presses before the watcher starts wait here.
HANDLE presses() {
  static const HANDLE semaphore = CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
  return semaphore;
}

BOOL WINAPI on_control(DWORD type) {
  if (type != CTRL_C_EVENT) return FALSE;  // Ctrl+Break, closing the window: the default ends the program
  ReleaseSemaphore(presses(), 1, nullptr);
  return TRUE;
}

}  // namespace

void block_console_interrupt() {
  if (presses() != nullptr) SetConsoleCtrlHandler(on_control, TRUE);
}

bool watch_console_interrupt(std::function<void()> on_interrupt) {
  if (presses() == nullptr) return false;
  if (!SetConsoleCtrlHandler(on_control, TRUE)) return false;
  try {
    std::thread([on_interrupt = std::move(on_interrupt)] {
      set_current_thread_name("interrupt");
      while (WaitForSingleObject(presses(), INFINITE) == WAIT_OBJECT_0) on_interrupt();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace pelmora
