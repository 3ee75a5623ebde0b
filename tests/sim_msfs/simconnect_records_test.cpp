// Reading the simulator's records: the least sizes, lying sizes and unknown kinds.
#include <gtest/gtest.h>

#include "sim/msfs/simconnect_records.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "sim_msfs/standin_simvars.hpp"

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

std::vector<std::byte> data(std::size_t block_size, std::optional<std::uint32_t> stated = std::nullopt) {
  auto bytes = standin::object_data_record(0, 0, std::vector<std::byte>(block_size));
  if (stated) put_u32(bytes, 0, *stated);
  return bytes;
}

TEST(SimConnectRecords, SizesAndKinds) {
  struct Case {
    std::string_view name;
    std::vector<std::byte> bytes;
    Expect expect;
  };
  const auto whole = data(0);
  const Case cases[] = {
      {"empty", {}, Expect::Nothing},
      {"11 bytes", record(2, 11), Expect::Nothing},
      {"open of 12", open_record(), Expect::Open},
      {"quit of 12", quit_record(), Expect::Quit},
      {"open stating 11 of its 12 bytes", record(2, 12, 11), Expect::Nothing},
      {"exception of 15", exception_record(7, 15), Expect::Nothing},
      {"exception of 16", exception_record(7, 16), Expect::Exception},
      {"event of 23", event_record(0, 23), Expect::Nothing},
      {"event of 24", event_record(0), Expect::Event},
      {"data header cut short", std::vector(whole.begin(), whole.begin() + 39), Expect::Nothing},
      {"data with an empty block", data(0), Expect::Data},
      {"data stating 12", data(400, 12), Expect::Nothing},
      {"data stating 4 GB", data(400, 0xFFFFFFFFu), Expect::Data},
      {"unknown kind 5", record(5, 64), Expect::Nothing},
      {"unknown kind 0", record(0, 64), Expect::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kind_of(sc::parse_record(c.bytes)), c.expect);
  }
}

TEST(SimConnectRecords, FieldsRead) {
  const auto full = sc::parse_record(standin::exception_record(7, 41, 3));
  ASSERT_TRUE(full);
  const auto& named = std::get<sc::ExceptionRecord>(*full);
  EXPECT_EQ(named.exception, 7u);
  EXPECT_EQ(named.send_id, 41u);
  EXPECT_EQ(named.index, 3u);
  const auto short_one = sc::parse_record(exception_record(31, 16));
  ASSERT_TRUE(short_one);
  EXPECT_EQ(std::get<sc::ExceptionRecord>(*short_one).exception, 31u);
  EXPECT_FALSE(std::get<sc::ExceptionRecord>(*short_one).send_id);

  const auto event = sc::parse_record(standin::event_record(3, 8));
  ASSERT_TRUE(event);
  EXPECT_EQ(std::get<sc::EventRecord>(*event).event, 3u);
  EXPECT_EQ(std::get<sc::EventRecord>(*event).data, 8u);

  const auto bytes = standin::object_data_record(7, 0, std::vector<std::byte>(440));
  const auto parsed = sc::parse_record(bytes);
  ASSERT_TRUE(parsed);
  const auto& object = std::get<sc::ObjectDataRecord>(*parsed);
  EXPECT_EQ(object.request, 7u);
  ASSERT_EQ(object.data_block.size(), 440u);
  EXPECT_EQ(object.data_block.data(), bytes.data() + 40);
  // a block is never longer than the record says it is
  auto lying = bytes;
  put_u32(lying, 0, 100);
  EXPECT_EQ(std::get<sc::ObjectDataRecord>(*sc::parse_record(lying)).data_block.size(), 60u);
}

}  // namespace
}  // namespace pelmora
