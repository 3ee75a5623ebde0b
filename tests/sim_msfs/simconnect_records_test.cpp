// Reading the simulator's records: the least sizes, lying sizes and unknown kinds.
#include <gtest/gtest.h>

#include "sim/msfs/simconnect_records.hpp"
#include "sim_msfs/fake_simconnect.hpp"

namespace pelmora {
namespace {

using namespace pelmora::testing;
namespace sc = simconnect;

enum class Expect { Nothing, Exception, Open, Quit, Event, Data };

Expect kind_of(const std::optional<sc::Record>& record) {
  if (!record) return Expect::Nothing;
  if (std::holds_alternative<sc::ExceptionRecord>(*record)) return Expect::Exception;
  if (std::holds_alternative<sc::OpenRecord>(*record)) return Expect::Open;
  if (std::holds_alternative<sc::QuitRecord>(*record)) return Expect::Quit;
  if (std::holds_alternative<sc::EventRecord>(*record)) return Expect::Event;
  return Expect::Data;
}

TEST(SimConnectRecords, SizesAndKinds) {
  struct Case {
    std::string_view name;
    std::vector<std::byte> bytes;
    Expect expect;
  };
  const Case cases[] = {
      {"empty", {}, Expect::Nothing},
      {"11 bytes", record(2, 11), Expect::Nothing},
      {"open of 12", open_record(), Expect::Open},
      {"quit of 12", quit_record(), Expect::Quit},
      {"open stating 11 of its 12 bytes", record(2, 12, 11), Expect::Nothing},
      {"exception of 15", exception_record(7, 15), Expect::Nothing},
      {"exception of 16", exception_record(7), Expect::Exception},
      {"event of 23", event_record(0, 23), Expect::Nothing},
      {"event of 24", event_record(0), Expect::Event},
      {"data of 439", data_record({}, 0, 439), Expect::Nothing},
      {"data of 440", data_record({}), Expect::Data},
      {"data of 439 stating 440", data_record({}, 0, 439, 440), Expect::Nothing},
      {"data of 440 stating 439", data_record({}, 0, 440, 439), Expect::Nothing},
      {"data stating 12", data_record({}, 0, 440, 12), Expect::Nothing},
      {"data of 440 stating 4 GB", data_record({}, 0, 440, 0xFFFFFFFFu), Expect::Data},
      {"unknown kind 5", record(5, 64), Expect::Nothing},
      {"unknown kind 0", record(0, 64), Expect::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kind_of(sc::parse_record(c.bytes)), c.expect);
  }
}

TEST(SimConnectRecords, FieldsRead) {
  const auto exception = sc::parse_record(exception_record(31));
  ASSERT_TRUE(exception);
  EXPECT_EQ(std::get<sc::ExceptionRecord>(*exception).exception, 31u);

  const auto event = sc::parse_record(event_record(1));
  ASSERT_TRUE(event);
  EXPECT_EQ(std::get<sc::EventRecord>(*event).event, 1u);

  const auto bytes = data_record({.title = "Kodiak"}, 7);
  const auto data = sc::parse_record(bytes);
  ASSERT_TRUE(data);
  const auto& object = std::get<sc::ObjectDataRecord>(*data);
  EXPECT_EQ(object.request, 7u);
  ASSERT_EQ(object.data_block.size(), 400u);
  EXPECT_EQ(object.data_block.data(), bytes.data() + 40);
}

}  // namespace
}  // namespace pelmora
