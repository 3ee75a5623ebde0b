// Reading X-Plane's beacon: the stand-in peer's encoding and datagrams cut or
// altered by hand.
#include "sim/xplane/beacon.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/xplane/beacon_watch.hpp"

#include "xplane/xplane_peer.hpp"

namespace pelmora::xplane {
namespace {

using tools::XPlanePeer;

TEST(XPlaneBeaconTest, ReadsTheFieldsAndTheName) {
  const auto datagram = XPlanePeer::encode_beacon(49000, "SIM-PC");
  ASSERT_EQ(datagram.size(), 5u + 16u + 7u + 2u) << "written by hand: header, fields, name, RakNet port";
  const auto beacon = read_beacon(datagram);
  ASSERT_TRUE(beacon);
  EXPECT_EQ(beacon->major_version, 1);
  EXPECT_EQ(beacon->minor_version, 2);
  EXPECT_EQ(beacon->application, 1);
  EXPECT_EQ(beacon->version, 121000);
  EXPECT_EQ(beacon->role, 1u);
  EXPECT_EQ(beacon->port, 49000);
  EXPECT_EQ(beacon->computer_name, "SIM-PC");
  EXPECT_TRUE(is_flying_xplane(*beacon));
}

TEST(XPlaneBeaconTest, OnlyAWholeBeaconOfTheFlyingXPlaneCounts) {
  struct Case {
    std::string_view name;
    std::vector<std::byte> datagram;
    bool read;
    bool flying;
  };
  auto cut = XPlanePeer::encode_beacon(49000, "SIM-PC");
  cut.resize(5 + 15);  // the port's second byte missing
  auto without_name = XPlanePeer::encode_beacon(49000, "");
  without_name.resize(5 + 16);  // a minor-version-1 beacon with nothing after the port
  auto unterminated = XPlanePeer::encode_beacon(49000, "SIM-PC");
  unterminated.resize(5 + 16 + 3);
  auto other_tag = XPlanePeer::encode_beacon(49000, "SIM-PC");
  std::memcpy(other_tag.data(), "RREF", 4);
  auto major_two = XPlanePeer::encode_beacon(49000, "SIM-PC");
  major_two[5] = std::byte{2};
  const Case cases[] = {
      {"cut before the end of the port", cut, false, false},
      {"another message", other_tag, false, false},
      {"nothing after the port", without_name, true, true},
      {"a name cut by the datagram's end", unterminated, true, true},
      {"an external visual", XPlanePeer::encode_beacon(49000, "VISUAL", 2), true, false},
      {"an instructor station", XPlanePeer::encode_beacon(49000, "IOS", 3), true, false},
      {"Plane Maker", XPlanePeer::encode_beacon(49000, "PM", 1, 2), true, false},
      {"no port", XPlanePeer::encode_beacon(0, "SIM-PC"), true, false},
      {"a beacon of another major version", major_two, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto beacon = read_beacon(c.datagram);
    ASSERT_EQ(beacon.has_value(), c.read);
    if (beacon) {
      EXPECT_EQ(is_flying_xplane(*beacon), c.flying);
    }
  }
  EXPECT_EQ(read_beacon(unterminated)->computer_name, "SIM");
}

using Address = std::array<std::uint8_t, 4>;
constexpr Address group{239, 255, 1, 1};
const Ipv4Endpoint asked{{127, 0, 0, 1}, 49000};

TEST(BeaconWatch, OnlyABeaconOnTheGroupMovesAFlightNoXPlaneHasAnswered) {
  struct Case {
    std::string_view name;
    std::vector<std::byte> datagram;
    std::optional<Address> to;
    Ipv4Endpoint from;
    std::optional<Ipv4Endpoint> asks;
  };
  const Ipv4Endpoint sim_pc{{192, 168, 1, 20}, 49001};
  const Case cases[] = {
      {"on the group", XPlanePeer::encode_beacon(49000, "SIM-PC"), group, sim_pc,
       Ipv4Endpoint{{192, 168, 1, 20}, 49000}},
      {"sent to this computer alone", XPlanePeer::encode_beacon(49000, "SIM-PC"), Address{192, 168, 1, 30},
       sim_pc, std::nullopt},
      {"sent to another group", XPlanePeer::encode_beacon(49000, "SIM-PC"), Address{239, 255, 1, 2}, sim_pc,
       std::nullopt},
      {"where the system didn't say", XPlanePeer::encode_beacon(49000, "SIM-PC"), std::nullopt, sim_pc,
       std::nullopt},
      {"an external visual", XPlanePeer::encode_beacon(49000, "VISUAL", 2), group, sim_pc, std::nullopt},
      {"the X-Plane already asked",
       XPlanePeer::encode_beacon(49000, "HERE"),
       group,
       {{127, 0, 0, 1}, 49001},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeaconWatch watch(group);
    const auto news = watch.heard(c.datagram, c.from, c.to, asked);
    ASSERT_EQ(news.has_value(), c.asks.has_value());
    if (news) {
      EXPECT_EQ(news->ask, c.asks);
      EXPECT_EQ(news->status,
                "Found X-Plane on \"SIM-PC\" at 192.168.1.20:49000: asking it, as no X-Plane has "
                "answered yet. If it isn't yours, name your X-Plane PC.");
    }
  }
}

TEST(BeaconWatch, AFlightThatHadAnXPlaneStaysWithItAndNamesAnotherOnce) {
  BeaconWatch watch(group);
  const auto evil = XPlanePeer::encode_beacon(49000,
                                              "EVIL\x1b[31m\x9b"
                                              "2J");
  const Ipv4Endpoint attacker{{192, 168, 1, 66}, 49001};
  watch.answered(asked);
  const auto news = watch.heard(evil, attacker, group, asked);
  ASSERT_TRUE(news);
  EXPECT_EQ(news->ask, std::nullopt);
  EXPECT_EQ(news->status,
            "Another X-Plane, on \"EVIL\uFFFD[31m\uFFFD2J\" at 192.168.1.66:49000, announces "
            "itself; this flight stays with the X-Plane at 127.0.0.1:49000.")
      << "the name as every text from outside is shown";
  EXPECT_EQ(watch.heard(evil, attacker, group, asked), std::nullopt) << "said once";
  EXPECT_EQ(watch.heard(XPlanePeer::encode_beacon(49000, "OTHER"), {{10, 0, 0, 9}, 1}, group, asked),
            std::nullopt);
}

}  // namespace
}  // namespace pelmora::xplane
