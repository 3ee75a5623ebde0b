/*
 * Checks how JSON answers become records, from the conversion of single values up to whole
 * answers. parse_json_answer keeps the parsed value together with the keys that were repeated in
 * it, and decode_answer builds a typed record using the lenient rules. Most odd values are
 * converted, but a value that can't be a number, a wrong list or a repeated key that the record
 * reads refuses the whole answer. Flight ids follow a stricter rule of their own, because a
 * converted id could point to another flight.
 */
#include "api/record_decoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/lenient_reading.hpp"

namespace pelmora {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(LenientReading, TextRules) {
  struct Case {
    const char* json;
    std::optional<std::string> optional_text;  // nullopt: absent
  };
  // Values that aren't text are written as compact JSON, with object keys sorted: b before a comes
  // out as a before b. Null is absent for the optional reader and an empty text for the plain one,
  // while an empty string stays present.
  const Case cases[] = {
      {"null", std::nullopt},
      {"true", "true"},
      {"false", "false"},
      {"42", "42"},
      {"-1.5", "-1.5"},
      {R"("EGLL")", "EGLL"},
      {R"("")", ""},
      {R"([1,"a"])", R"([1,"a"])"},
      {R"({ "b": 1, "a": [ ] })", R"({"a":[],"b":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Json v = Json::parse(c.json);
    EXPECT_EQ(lenient_optional_text(v), c.optional_text);
    EXPECT_EQ(lenient_text(v), c.optional_text.value_or(""));
  }
}

TEST(LenientReading, NumberAndIntegerRules) {
  struct Case {
    const char* json;
    std::optional<double> number;  // nullopt: refused
    std::int32_t integer;
  };
  // Integers are cut towards zero and held to the 32-bit range: -12.9 gives -12, and 3000000000
  // gives 2147483647. Text may have spaces around it, a sign or an exponent, but must be a number
  // as a whole, so "12 kg" is refused. A text too large for a double counts as infinity and then
  // hits the integer limit. The nan(1) row needs its own raw string delimiter, as its text
  // contains the sequence that would end the plain one.
  const Case cases[] = {
      {"null", 0.0, 0},
      {"true", 1.0, 1},
      {"false", 0.0, 0},
      {"12.9", 12.9, 12},
      {"-12.9", -12.9, -12},
      {"3000000000", 3e9, 2147483647},
      {"-3000000000", -3e9, -2147483648},
      {"18446744073709551615", 18446744073709551615.0, 2147483647},
      {R"("42")", 42.0, 42},
      {R"(" 1234.56 ")", 1234.56, 1234},
      {R"("+4")", 4.0, 4},
      {R"("-.5")", -0.5, 0},
      {R"("5.")", 5.0, 5},
      {R"("1e3")", 1000.0, 1000},
      {R"("1e400")", inf, 2147483647},
      {R"("-1e400")", -inf, -2147483648},
      {R"("1e-400")", 0.0, 0},
      {R"("inf")", inf, 2147483647},
      {R"("abc")", std::nullopt, 0},
      {R"("")", std::nullopt, 0},
      {R"("  ")", std::nullopt, 0},
      {R"("1.5.2")", std::nullopt, 0},
      {R"("0x10")", std::nullopt, 0},
      {R"("+-1")", std::nullopt, 0},
      {R"("12 kg")", std::nullopt, 0},
      {R"x("nan(1)")x", std::nullopt, 0},
      {"[]", std::nullopt, 0},
      {"{}", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Json v = Json::parse(c.json);
    const auto number = lenient_number(v);
    const auto integer = lenient_integer(v);
    // Both readers accept and refuse the same values. These have to be ASSERTs, because the lines
    // below read the results and would otherwise dereference an empty one.
    ASSERT_EQ(number.has_value(), c.number.has_value());
    ASSERT_EQ(integer.has_value(), c.number.has_value());
    if (!c.number) {
      EXPECT_EQ(number.error(), "expected a number, got " + to_compact_json(v));
      continue;
    }
    EXPECT_EQ(*number, *c.number);
    EXPECT_EQ(*integer, c.integer);
  }
  // NaN is kept out of the table because it never equals itself, so EXPECT_EQ would fail on a
  // correct result. It has no place in the integer range either, and the integer reader gives 0.
  const Json nan_text = "NaN";
  EXPECT_TRUE(std::isnan(*lenient_number(nan_text)));
  EXPECT_EQ(*lenient_integer(nan_text), 0);
}

TEST(LenientReading, FlagRule) {
  struct Case {
    const char* json;
    bool flag;
  };
  // Numbers are true when they aren't zero, so 0.5 is true although it would read as the integer
  // 0. Text is trimmed and its case ignored, and "yes", "true" and "1" count while "y" doesn't.
  // Lists and objects are false even when they hold something. The reader has no refusal: what it
  // doesn't recognise is false.
  const Case cases[] = {
      {"null", false},       {"true", true},       {"false", false}, {"2", true},
      {"0", false},          {"-0.0", false},      {"0.5", true},    {R"("Yes ")", true},
      {R"("no")", false},    {R"(" TRUE")", true}, {R"("1")", true}, {R"("0")", false},
      {R"("y")", false},     {R"("")", false},     {"[]", false},    {R"({"a":1})", false},
      {R"(["yes"])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(lenient_flag(Json::parse(c.json)), c.flag);
  }
}

TEST(LenientReading, StringListRule) {
  EXPECT_EQ(string_list(Json::parse(R"(["a",""])")), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(string_list(Json::parse("[]")), std::vector<std::string>{});
  // Lists are stricter than single texts: the number 1 would read as "1" on its own, but one
  // element that isn't a string refuses the whole list. Null isn't taken as an empty list.
  for (const char* refused : {"null", "[1]", R"(["a",null])", R"("a")", "{}"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(string_list(Json::parse(refused)).has_value());
  }
}

TEST(RecordDecoding, PilotReadsLeniently) {
  auto pilot =
      decode_answer<PilotInfo>(R"({"id":"42","balance_cr":"1234.56","current_icao":null,"extra":[1]})");
  ASSERT_TRUE(pilot.has_value()) << pilot.error();
  // Fields missing from the answer keep their defaults, the null current_icao reads as absent, and
  // the key the record doesn't know is passed over.
  EXPECT_EQ(*pilot, (PilotInfo{42, "", "", 1234.56, std::nullopt, std::nullopt}));

  pilot = decode_answer<PilotInfo>(R"({"username":7,"airline":"","current_icao":"EGLL"})");
  ASSERT_TRUE(pilot.has_value());
  EXPECT_EQ(pilot->username, "7");
  EXPECT_EQ(pilot->airline, "");
  EXPECT_EQ(pilot->current_icao, "EGLL");
}

TEST(RecordDecoding, AssignmentDefaultsAndFields) {
  auto list = decode_answer<AssignmentList>(R"( {"day":"2024-05-01","assignments":[
      {"id":3000000000,"fleet_id":"7","registration":"G-ABCD","aircraft":"A320","dep":"EGLL","arr":"LFPG",
       "dep_name":"Heathrow","rank":"Captain","military":"Yes ","distance_nm":"188.5","pax":150,
       "cargo_kg":null,"status":"flown","here":"no","away_nm":12.5,"fare":99,"flight_number":"NWV 7"},
      {}]} )");
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(list->day, "2024-05-01");
  EXPECT_EQ(list->location, std::nullopt);
  ASSERT_EQ(list->assignments.size(), 2u);
  // Several fields arrive in another type than the record holds: the id is held to 2147483647, "7"
  // and "188.5" become numbers, the null cargo becomes 0, and "Yes " and "no" become flags. The
  // missing arrival name stays absent.
  const Assignment expected{2147483647,   7,         "G-ABCD", "A320", "EGLL", "LFPG", "Heathrow",
                            std::nullopt, "Captain", true,     188.5,  150,    0,      "flown",
                            false,        12.5,      99.0,     "NWV 7"};
  EXPECT_EQ(list->assignments[0], expected);
  // An element without keys must equal a default Assignment. Those defaults aren't all zero or
  // false: the status is "open" and here is true, so a change to them changes how short answers
  // are read.
  EXPECT_EQ(list->assignments[1], Assignment{});  // open, departing here
  EXPECT_EQ(list->assignments[1].status, "open");
  EXPECT_TRUE(list->assignments[1].here);
}

TEST(RecordDecoding, FleetTravelAirportAndFinish) {
  auto fleet = decode_answer<FleetList>(
      R"({"at":"EGLL","aircraft":[{"id":5,"registration":"G-1","type":"Airbus A320","icao":"A320",)"
      R"("seats":"180","cargo_kg":2000.7,"own":1}]})");
  ASSERT_TRUE(fleet.has_value()) << fleet.error();
  // The seats come as text, 2000.7 kg is cut to 2000, and the number 1 sets the own flag.
  EXPECT_EQ(*fleet, (FleetList{"EGLL", {{5, "G-1", "Airbus A320", "A320", 180, 2000, true}}}));

  EXPECT_EQ(decode_answer<TravelResult>(R"({"location":"LFPG","balance_cr":"10.5","fare":0})"),
            (TravelResult{"LFPG", 10.5, 0.0}));
  EXPECT_EQ(decode_answer<AirportInfo>(R"({"icao":"EGLL","name":"Heathrow","lat":51.47,"lon":"-0.45"})"),
            (AirportInfo{"EGLL", "Heathrow", 51.47, -0.45}));

  auto finish = decode_answer<FinishResult>(
      R"({"flight_id":17,"approved":"true","reasons":["late","ok"],"score":"88","revenue_cr":1250.5,)"
      R"("distance_nm":188,"bonus_cr":250,"report_url":"/flights/17"})");
  ASSERT_TRUE(finish.has_value()) << finish.error();
  EXPECT_EQ(*finish, (FinishResult{17, true, {"late", "ok"}, 88, 1250.5, 188.0, 250.0, "/flights/17"}));
}

TEST(RecordDecoding, RefusedAnswers) {
  struct Case {
    const char* name;
    std::string_view json;
  };
  // One bad field anywhere refuses the whole list, even when the other elements are fine; the
  // second element 3 costs the valid empty object before it too. A repeated key is refused both at
  // the top and inside an element.
  const Case assignment_cases[] = {
      {"integer that is not a number", R"({"assignments":[{"pax":"abc"}]})"},
      {"null list", R"({"assignments":null})"},
      {"list that is an object", R"({"assignments":{}})"},
      {"element that is not an object", R"({"assignments":[{},3]})"},
      {"listed key twice", R"({"day":"a","day":"b"})"},
      {"listed key twice in an element", R"({"assignments":[{"id":1},{"pax":1,"pax":2}]})"},
      {"not an object", "[]"},
      {"empty text", ""},
      {"html page", "<html><body>Welcome</body></html>"},
      {"text after the value", "{} {}"},
      {"number for a number field as an object", R"({"assignments":[{"fare":{}}]})"},
  };
  for (const auto& c : assignment_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_answer<AssignmentList>(c.json).has_value());
  }
  for (std::string_view reasons : {R"({"reasons":null})", R"({"reasons":[1]})", R"({"reasons":"late"})"}) {
    SCOPED_TRACE(reasons);
    EXPECT_FALSE(decode_answer<FinishResult>(reasons).has_value());
  }
  // Even an answer that carries no record must be JSON: plain ok is refused, while null with
  // spaces around it passes.
  EXPECT_FALSE(decode_answer<NoRecord>("ok").has_value());
  EXPECT_TRUE(decode_answer<NoRecord>(" null ").has_value());
}

TEST(RecordDecoding, RepeatsOutsideTheRecordKeysAreHarmless) {
  // Only a key the record reads is ambiguous when repeated.
  auto list = decode_answer<AssignmentList>(
      R"({"note":1,"note":2,"assignments":[{"id":1,"x":{"id":1,"id":2}},{"id":2}],"more":{"day":1,"day":2}})");
  // The id repeated under x and the day repeated under more lie in objects the record doesn't
  // read, so they don't clash with the id and day that it does read.
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(list->assignments.size(), 2u);
  // An empty list and a missing one both decode to no assignments, unlike the null list refused
  // above.
  EXPECT_TRUE(decode_answer<AssignmentList>(R"({"assignments":[]})")->assignments.empty());
  EXPECT_TRUE(decode_answer<AssignmentList>(R"({})")->assignments.empty());
}

TEST(JsonAnswer, RemembersRepeatedKeysPerObject) {
  auto answer = parse_json_answer(R"({"a/b":[{"~k":1,"~k":2}],"x":{"y":{"z":1,"z":1}},"x2":1})");
  ASSERT_TRUE(answer.has_value());
  const Json& v = answer->value;
  // Repeats belong to one object and not to a key name: ~k is repeated in the list element but not
  // in y, and x isn't marked for a repeat deeper inside it. The keys contain / and ~, which JSON
  // Pointer treats as special, so a path built from them without escaping would miss.
  EXPECT_TRUE(answer->repeats(v.at("a/b").at(0), "~k"));
  EXPECT_TRUE(answer->repeats(v.at("x").at("y"), "z"));
  EXPECT_FALSE(answer->repeats(v, "x2"));
  EXPECT_FALSE(answer->repeats(v.at("x"), "y"));
  EXPECT_FALSE(answer->repeats(v.at("x").at("y"), "~k"));
  // The last value of a repeated key wins, here 2 for ~k.
  EXPECT_EQ(v, Json::parse(R"({"a/b":[{"~k":2}],"x":{"y":{"z":1}},"x2":1})"));

  // A move keeps what was repeated where.
  JsonAnswer moved = std::move(*answer);
  // The lookup goes through moved.value, as v still refers to the object that was moved from.
  EXPECT_TRUE(moved.repeats(moved.value.at("x").at("y"), "z"));
}

TEST(JsonAnswer, RefusesAnswersNestedDeeperThanAnyRecord) {
  // The outer object is a level too: max_answer_depth - 1 brackets reach exactly the limit, and
  // one more goes over it.
  const auto nested = [](std::size_t depth) {
    return "{\"display_name\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(parse_json_answer(nested(max_answer_depth - 1)).has_value());
  EXPECT_FALSE(parse_json_answer(nested(max_answer_depth)).has_value());
  // The audit's answer: 60,000 levels under a field of the pilot record.
  EXPECT_FALSE(parse_json_answer(nested(60'000)).has_value());
  EXPECT_FALSE(decode_answer<PilotInfo>(nested(60'000)).has_value());
}

TEST(JsonAnswer, RefusesAnswersOfMoreValuesThanAnyRecordList) {
  // Builds an array of count - 1 zeros: a count of 4 gives [0,0,0], three numbers and the array.
  // The first zero is always written, so count must be at least 2.
  const auto numbers = [](std::size_t count) {  // the array itself is a value too
    std::string text = "[0";
    for (std::size_t i = 1; i < count - 1; ++i) text += ",0";
    return text + "]";
  };
  EXPECT_TRUE(parse_json_answer(numbers(max_answer_values)).has_value());
  EXPECT_FALSE(parse_json_answer(numbers(max_answer_values + 1)).has_value());
}

TEST(RecordDecoding, FlightId) {
  struct Case {
    std::string_view json;
    std::optional<std::int32_t> id;
  };
  // No trimming, fractions or conversion from true here, unlike the lenient integer. 4294967313 is
  // 2^32 + 17, so cutting it to 32 bits would give flight 17. A repeated flight_id is refused even
  // though each value is valid by itself.
  const Case cases[] = {
      {R"({"flight_id":17})", 17},
      {R"({"flight_id":"17"})", 17},
      {R"({"flight_id":"+17"})", 17},
      {R"({"flight_id":"-5"})", -5},
      {R"({"flight_id":-2147483648})", -2147483648},
      {R"({"flight_id":17.0})", std::nullopt},
      {R"({"flight_id":" 17"})", std::nullopt},
      {R"({"flight_id":"17 "})", std::nullopt},
      {R"({"flight_id":"1 7"})", std::nullopt},
      {R"({"flight_id":""})", std::nullopt},
      {R"({"flight_id":"-"})", std::nullopt},
      {R"({"flight_id":"+-1"})", std::nullopt},
      {R"({"flight_id":null})", std::nullopt},
      {R"({"flight_id":true})", std::nullopt},
      {R"({"flight_id":99999999999999999999})", std::nullopt},
      {R"({"flight_id":"99999999999999999999"})", std::nullopt},
      // Cutting a wider id to 32 bits would name another flight.
      {R"({"flight_id":4294967313})", std::nullopt},
      {R"({"flight_id":"2147483648"})", std::nullopt},
      {R"({"flight_id":1,"flight_id":2})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([17])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto answer = decode_answer<JsonAnswer>(c.json);
    // Each row parses as JSON, even the bare list, so a refusal below comes from flight_id_from
    // and not from the parser.
    ASSERT_TRUE(answer.has_value());
    const auto id = flight_id_from(*answer);
    ASSERT_EQ(id.has_value(), c.id.has_value());
    if (c.id) {
      EXPECT_EQ(*id, *c.id);
    }
  }
}

}  // namespace
}  // namespace pelmora
