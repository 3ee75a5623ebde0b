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
  EXPECT_NE(run_key(*secret, 1), run_key(*secret, 2));
  EXPECT_EQ(run_key(*secret, 1), run_key(*secret, 1));
}

std::string hex(std::span<const std::byte> bytes) {
  std::string text;
  for (const std::byte b : bytes) {
    constexpr char digits[] = "0123456789abcdef";
    text += digits[std::to_integer<unsigned>(b) >> 4];
    text += digits[std::to_integer<unsigned>(b) & 0xF];
  }
  return text;
}

// Both ends, whatever their versions, must derive the same keys; written by
// Python's hashlib and hmac, as fuzz/corpus/generate.py derives them.
TEST(BridgePairing, TheKeysAreTheOnesAnyHmacGives) {
  const auto secret = pairing_secret("K7QM3XPD");
  ASSERT_TRUE(secret);
  EXPECT_EQ(hex(*secret), "d9111fe13330c58b0a32d59746b4e90b7a15de201bc91a2f9747bf754eda4a03");
  constexpr std::uint64_t token = 0x0123456789ABCDEF;
  EXPECT_EQ(hex(*run_key(*secret, token)),
            "d7e59f3044c73373195b5aac99aef693b112abbf37dd92403846e07873799235");
  Challenge challenge{};
  for (std::size_t i = 0; i < challenge.size(); ++i) challenge[i] = std::byte(i);
  EXPECT_EQ(hex(*session_key(secret, token, challenge)),
            "3a32c28a37b58b3bd328243c1dc8afb468cd2940e5b10f06735a559816c9702f");
  EXPECT_EQ(hex(*session_key(std::nullopt, token, challenge)),
            "d8f9a4be7aa95493e21276317340f156511d82d7758713bd5593b522447d65a1")
      << "HMAC under the empty key";
}

TEST(BridgePairing, EachChallengeOpensASessionOfItsOwn) {
  const auto secret = pairing_secret("K7QM3XPD");
  const auto other = pairing_secret("K7QM3XPE");
  const auto seed = fresh_challenge_seed();
  const auto next_run = fresh_challenge_seed();
  ASSERT_TRUE(secret && other && seed && next_run);
  EXPECT_NE(*seed, *next_run) << "drawn at random for each run of the link";
  const auto challenge = challenge_of(*seed, 1, 1);
  ASSERT_TRUE(challenge);
  EXPECT_EQ(challenge_of(*seed, 1, 1), challenge);
  for (const auto& [name, another] :
       {std::pair{"the next run of the link", challenge_of(*next_run, 1, 1)},
        std::pair{"another run of the bridge", challenge_of(*seed, 2, 2)},
        std::pair{"the same bridge run, forgotten and heard again", challenge_of(*seed, 1, 3)}}) {
    SCOPED_TRACE(name);
    EXPECT_NE(another, challenge);
  }
  const auto key = session_key(secret, 1, *challenge);
  ASSERT_TRUE(key);
  EXPECT_EQ(session_key(secret, 1, *challenge), key) << "both ends derive the same";
  EXPECT_NE(session_key(secret, 1, *challenge_of(*next_run, 1, 1)), key) << "another run of the link";
  EXPECT_NE(session_key(secret, 2, *challenge), key) << "another run of the bridge";
  EXPECT_NE(session_key(other, 1, *challenge), key) << "another code";
  EXPECT_NE(session_key(std::nullopt, 1, *challenge), key) << "no code";
  EXPECT_NE(*key, *run_key(*secret, 1));
}

}  // namespace
}  // namespace pelmora::bridge
