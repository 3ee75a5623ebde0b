// Pairing codes: what the bridge shows, what Pelmora takes, and when one is needed.
#include "sim/bridge/bridge_pairing.hpp"

#include <gtest/gtest.h>

#include <set>

namespace pelmora::bridge {
namespace {

TEST(BridgePairing, ACodeIsNeededBeyondThisComputerOrWhenGiven) {
  struct Case {
    std::string_view name;
    std::array<std::uint8_t, 4> bridge;
    bool code_given;
    bool needed;
  };
  const Case cases[] = {
      {"this computer", {127, 0, 0, 1}, false, false},
      {"another loopback address", {127, 0, 0, 2}, false, false},
      {"this computer, with a code given", {127, 0, 0, 1}, true, true},
      {"a PC on the home network", {192, 168, 1, 20}, false, true},
      {"a PC on the home network, with a code", {192, 168, 1, 20}, true, true},
      {"any address", {0, 0, 0, 0}, false, true},
      {"a public address", {203, 0, 113, 7}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bridge_needs_code(c.bridge, c.code_given), c.needed);
  }
}

TEST(BridgePairing, ACodeIsTakenAsTypedButOnlyIfItIsOne) {
  struct Case {
    std::string_view typed;
    std::optional<std::string> normalized;
  };
  const Case cases[] = {
      {"K7QM-3XPD", "K7QM3XPD"},
      {"k7qm 3xpd", "K7QM3XPD"},
      {" K7QM3XPD\t", "K7QM3XPD"},
      {"K7QM-3XP", std::nullopt},          // one short
      {"K7QM-3XPDA", std::nullopt},        // one more
      {"K7QM-3XP0", std::nullopt},         // 0 is never shown, nor O
      {"K7QM-3XPI", std::nullopt},         // nor I, L or 1
      {"K7QM-3XP\xC3\x9C", std::nullopt},  // nor letters beyond ASCII
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(normalized_pairing_code(c.typed), c.normalized);
  }
}

TEST(BridgePairing, AFreshCodeIsShownInTwoHalvesAndReadsBackAsItself) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const auto code = fresh_pairing_code();
    ASSERT_TRUE(code);
    ASSERT_EQ(code->size(), 9u);
    EXPECT_EQ((*code)[4], '-');
    const auto normalized = normalized_pairing_code(*code);
    ASSERT_TRUE(normalized) << *code;
    EXPECT_EQ(shown_pairing_code(*normalized), *code);
    seen.insert(*code);
  }
  EXPECT_GT(seen.size(), 15u) << "drawn at random, not repeated";
}

TEST(BridgePairing, EachRunHasAKeyOfItsOwn) {
  const auto secret = pairing_secret("K7QM3XPD");
  const auto other = pairing_secret("K7QM3XPE");
  ASSERT_TRUE(secret && other);
  EXPECT_NE(*secret, *other);
  EXPECT_EQ(pairing_secret("K7QM3XPD"), secret) << "both ends derive the same";
  EXPECT_NE(datagram_key(*secret, 1), datagram_key(*secret, 2));
  EXPECT_EQ(datagram_key(*secret, 1), datagram_key(*secret, 1));
}

}  // namespace
}  // namespace pelmora::bridge
