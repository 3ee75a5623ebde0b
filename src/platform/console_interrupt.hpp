// Ctrl+C for the console program: delivered to a callback on a thread of its own,
// never inside a signal handler.
#pragma once

#include <functional>

namespace pelmora {

// Call first thing in main, before any thread starts, so every thread inherits it.
void block_console_interrupt();

// Runs `on_interrupt` on a dedicated thread for every Ctrl+C. False when that
// thread can't be set up; the program then goes on without it.
bool watch_console_interrupt(std::function<void()> on_interrupt);

}  // namespace pelmora
