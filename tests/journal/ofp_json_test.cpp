// The OFP as the journal keeps it: it comes back equal, and a damaged one is refused
// with a reason instead of coming back as something else.
#include "journal/ofp_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace pelmora {
namespace {

// Checks that an Ofp comes through encode_ofp and decode_ofp unchanged, and that decode_ofp
// answers text of the wrong shape with an error. The full plan built here feeds both tests: one
// compares it after the round trip, the other edits its encoded text into damaged forms. A field
// left unset here is only tested at its default.
Ofp whole_ofp() {
  Ofp ofp;
  ofp.id = "171094002";
  ofp.generated_at = 1777604751;
  ofp.airline = "NWV";
  ofp.flight_number = "6";
  ofp.origin = {"RJTT", OfpPlace{35.552258, 139.779694}};
  ofp.destination = {"KLAX", OfpPlace{33.942536, -118.408075}};
  ofp.alternate = OfpAirport{"KONT", OfpPlace{34.056, -117.601194}};
  ofp.aircraft_type = "B77W";
  ofp.registration = "N778NW";
  ofp.pax = 332;
  ofp.cargo_kg = 11975;
  ofp.block_minutes = 620.0;
  ofp.ramp_fuel_kg = 105981.8572505;
  ofp.landing_fuel_kg = 12315.0328455;
  ofp.distance_nm = 4890.0;
  ofp.cruise_ft = 33000.0;
  ofp.route = {{"47N180E", {47.2, 179.6}}, {"Ünïcode \"fix\"", {47.0, -172.0}}};
  return ofp;
}

TEST(OfpJson, ComesBackEqual) {
  Ofp bare;
  bare.origin = {"EGLL", std::nullopt};
  bare.destination = {"EGWU", std::nullopt};
  Ofp odd = whole_ofp();
  odd.ramp_fuel_kg = std::nan("");  // not a figure: kept as none
  for (const Ofp& ofp : {whole_ofp(), bare}) {
    const auto back = decode_ofp(encode_ofp(ofp));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, ofp);
  }
  // Checked apart from the loop because a NaN never equals itself: comparing with odd would fail
  // even when the figure came back as none.
  const auto back = decode_ofp(encode_ofp(odd));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->ramp_fuel_kg, std::nullopt);
}

TEST(OfpJson, DamagedFormsAreRefused) {
  const std::string good = encode_ofp(whole_ofp());
  // Edits the first match only. The text to find must be spelled as the encoder writes it, spaces
  // included; a miss is reported as a failure.
  const auto with = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const auto at = text.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "no " << from;
    return text.replace(at, from.size(), to);
  };
  const std::string cases[] = {
      "",
      "[]",
      "{\"id\": 7}",
      with("\"pax\":332", "\"pax\":\"332\""),
      with("\"origin\":{", "\"origin\":7,\"x\":{"),
      with("\"at\":[35.552258,139.779694]", "\"at\":[35.5]"),
      with("\"route\":[[", "\"route\":[7,["),
      with("\"generated_at\":1777604751", "\"generated_at\":1.5"),
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_FALSE(decode_ofp(text).has_value());
  }
  // The first brace opens the outermost object, so the new key lands at the top level.
  EXPECT_TRUE(decode_ofp(with("{", "{\"later\":[1,2],")).has_value()) << "a key it doesn't know is ignored";
}

}  // namespace
}  // namespace pelmora
