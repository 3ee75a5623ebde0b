// How long a test waits at most for a state it looks at.
#pragma once

#include <chrono>

namespace pelmora::test_support {

// A wait ends as soon as what it waits for is there, so a slow machine only takes
// longer, and this limit only tells a broken run from a slow one. It is generous:
// under Wine every Windows test of a suite shares one wineserver, and on a busy
// machine that kept a thread waiting for more than 10 s.
inline constexpr std::chrono::seconds state_limit{60};

}  // namespace pelmora::test_support
