// The notes of running subscriptions, and cancelling what a killed run left,
// against a stand-in X-Plane on 127.0.0.1.
#include "sim/xplane/subscription_notes.hpp"

#include <gtest/gtest.h>

#include "sim/xplane/datarefs.hpp"
#include "sim/xplane/xplane_link.hpp"
#include "support/temp_folder.hpp"
#include "xplane/xplane_peer.hpp"

namespace pelmora::xplane {
namespace {

using namespace std::chrono_literals;
using tools::XPlanePeer;

constexpr std::size_t request_count = dataref_count;

std::filesystem::path note_file(const std::filesystem::path& folder, std::uint16_t port) {
  return folder / ("xplane-subscription-" + std::to_string(port) + ".json");
}

// A port nobody holds any more: bound, read back, let go.
std::uint16_t freed_port() {
  auto socket = UdpSocket::bind({{0, 0, 0, 0}, 0});
  return socket ? socket->local_endpoint()->port : 0;
}

TEST(SubscriptionNote, ReadsBackWhatWasWrittenAndNothingElse) {
  const SubscriptionNote note{.xplane = {{192, 168, 1, 20}, 49000}, .local_port = 50123, .index_base = 777};
  EXPECT_EQ(read_note(note_text(note)), note);
  struct Case {
    std::string_view name;
    std::string_view text;
  };
  const Case cases[] = {
      {"not JSON", "xplane-subscription"},
      {"not an object", "[1,2]"},
      {"no base", R"({"xplane_address":[127,0,0,1],"xplane_port":49000,"local_port":5})"},
      {"an address of three parts",
       R"({"xplane_address":[127,0,1],"xplane_port":1,"local_port":5,"index_base":1})"},
      {"a part beyond a byte",
       R"({"xplane_address":[127,0,0,256],"xplane_port":1,"local_port":5,"index_base":1})"},
      {"port 0", R"({"xplane_address":[127,0,0,1],"xplane_port":0,"local_port":5,"index_base":1})"},
      {"a port beyond 16 bits",
       R"({"xplane_address":[127,0,0,1],"xplane_port":1,"local_port":65536,"index_base":1})"},
      {"a base below 0", R"({"xplane_address":[127,0,0,1],"xplane_port":1,"local_port":5,"index_base":-1})"},
      {"a base the table doesn't fit above",
       R"({"xplane_address":[127,0,0,1],"xplane_port":1,"local_port":5,"index_base":2147483640})"},
      {"a fraction", R"({"xplane_address":[127,0,0,1],"xplane_port":1.5,"local_port":5,"index_base":1})"},
      {"a text", R"({"xplane_address":[127,0,0,1],"xplane_port":"1","local_port":5,"index_base":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_note(c.text), std::nullopt);
  }
}

TEST(SubscriptionNotes, WhatAKilledRunLeftIsCancelledFromItsOwnPortAndALiveRunsIsKept) {
  TempFolder folder("pelmora-notes-");
  auto xplane = XPlanePeer::open();
  ASSERT_TRUE(xplane);
  const Ipv4Endpoint at{{127, 0, 0, 1}, xplane->port()};
  const SubscriptionNotes notes(folder.path());
  const std::uint16_t dead_port = freed_port();
  notes.keep({.xplane = at, .local_port = dead_port, .index_base = 1000});
  auto live = UdpSocket::bind({{0, 0, 0, 0}, 0});
  ASSERT_TRUE(live);
  const std::uint16_t live_port = live->local_endpoint()->port;
  notes.keep({.xplane = at, .local_port = live_port, .index_base = 2000});
  write_file(note_file(folder.path(), 4321), "{\"broken\":");
  write_file(note_file(folder.path(), 4322), note_text({.xplane = at, .local_port = 9, .index_base = 1}));
  write_file(folder.path() / "flights.db", "not a note");

  EXPECT_EQ(notes.cancel_left_over(), 1);
  // sent on loopback before it returned, so all there is has arrived
  const auto requests = xplane->receive_requests(request_count, 2s);
  EXPECT_FALSE(xplane->receive_request(1ms)) << "nothing of the live run's";
  ASSERT_EQ(requests.size(), request_count) << "the killed run's";
  for (std::size_t slot = 0; slot < request_count; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(requests[slot].frequency, 0);
    EXPECT_EQ(requests[slot].index, 1000 + static_cast<std::int32_t>(slot));
    EXPECT_EQ(requests[slot].from.port, dead_port) << "X-Plane knows the subscription by its port";
  }
  EXPECT_FALSE(std::filesystem::exists(note_file(folder.path(), dead_port)));
  EXPECT_TRUE(std::filesystem::exists(note_file(folder.path(), live_port)));
  EXPECT_FALSE(std::filesystem::exists(note_file(folder.path(), 4321))) << "what is no note goes";
  EXPECT_FALSE(std::filesystem::exists(note_file(folder.path(), 4322))) << "a note under another port's name";
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "flights.db"));
}

TEST(SubscriptionNotes, ARunningLinkKeepsItsNoteUntilItCancels) {
  TempFolder folder("pelmora-notes-");
  auto xplane = XPlanePeer::open();
  ASSERT_TRUE(xplane);
  auto [tx, rx] = make_channel<LinkMessage>();
  XPlaneLink link("127.0.0.1", xplane->port(), {}, {}, folder.path());
  link.start(std::move(tx));
  const auto subscribed = xplane->receive_requests(request_count, 5s);
  ASSERT_EQ(subscribed.size(), request_count);
  const auto note = read_file(note_file(folder.path(), subscribed[0].from.port));
  EXPECT_EQ(read_note(note), (SubscriptionNote{.xplane = {{127, 0, 0, 1}, xplane->port()},
                                               .local_port = subscribed[0].from.port,
                                               .index_base = subscribed[0].index}));
  link.stop();
  EXPECT_EQ(xplane->receive_requests(request_count, 5s).size(), request_count);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace pelmora::xplane
