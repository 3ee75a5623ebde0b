// How long a test waits at most for a state it looks at.
#pragma once

#include <chrono>
#include <thread>

namespace pelmora::test_support {

// A wait ends as soon as what it waits for is there, so a slow machine only takes
// longer, and this limit only tells a broken run from a slow one. It is generous:
// under Wine every Windows test of a suite shares one wineserver, and on a busy
// machine that kept a thread waiting for more than 10 s.
inline constexpr std::chrono::seconds state_limit{60};

// Polls what the test can see until `ready` holds; false once `limit` has passed.
template <typename Ready>
bool poll_until(Ready ready, std::chrono::milliseconds limit = state_limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace pelmora::test_support
