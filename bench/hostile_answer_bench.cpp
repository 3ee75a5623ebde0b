// Decoding the worst shapes a hostile site can send within the 10 MiB answer
// limit: each must decode, or be refused, in well under a second.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "api/record_decoding.hpp"

namespace pelmora {
namespace {

constexpr std::size_t answer_limit = 10 * 1024 * 1024;

// `open` + `unit` repeated until the text is about `size` + `last` + `close`.
std::string filled(std::string_view open, std::string_view unit, std::string_view last,
                   std::string_view close, std::size_t size = answer_limit) {
  std::string text(open);
  while (text.size() + unit.size() + last.size() + close.size() <= size) text += unit;
  text += last;
  text += close;
  return text;
}

std::string nested_under_key(std::size_t key_bytes, int levels, std::string_view inside) {
  const std::string key(key_bytes, 'k');
  std::string text;
  for (int i = 0; i < levels; ++i) text += "{\"" + key + "\":";
  text += inside;
  text += std::string(levels, '}');
  return text;
}

struct Shape {
  const char* name;
  std::function<std::string()> make;
};

const Shape shapes[] = {
    {"deep_arrays", [] { return std::string(answer_limit / 2, '[') + std::string(answer_limit / 2, ']'); }},
    {"deep_under_a_field",
     [] {
       const std::size_t depth = answer_limit / 2 - 20;
       return "{\"display_name\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
     }},
    {"flat_empty_arrays", [] { return filled("[", "[],", "[]", "]"); }},
    {"flat_numbers", [] { return filled("[", "0,", "0", "]"); }},
    {"repeated_keys", [] { return filled("{", "\"id\":1,", "\"id\":1", "}"); }},
    {"distinct_keys",
     [] {
       std::string text = "{";
       for (int i = 0; text.size() < answer_limit - 32; ++i) text += "\"k" + std::to_string(i) + "\":0,";
       return text + "\"id\":1}";
     }},
    {"repeats_deep_under_long_keys",
     [] {
       // sixty keys of 80 kB each, then half a million repeats of one key
       return nested_under_key(answer_limit / 128, 60,
                               filled("{", "\"a\":0,", "\"a\":0", "}", answer_limit / 2));
     }},
    {"one_long_string", [] { return "{\"display_name\":\"" + std::string(answer_limit - 20, 'x') + "\"}"; }},
    {"empty_assignments", [] { return filled("{\"assignments\":[", "{},", "{}", "]}"); }},
};

void BM_DecodeHostileAnswer(benchmark::State& state, const Shape& shape) {
  const std::string text = shape.make();
  for (auto _ : state) {
    auto pilot = decode_answer<PilotInfo>(text);
    auto list = decode_answer<AssignmentList>(text);
    benchmark::DoNotOptimize(pilot);
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["answer_bytes"] = static_cast<double>(text.size());
}

int register_shapes() {
  for (const Shape& shape : shapes) {
    benchmark::RegisterBenchmark((std::string("BM_DecodeHostileAnswer/") + shape.name).c_str(),
                                 BM_DecodeHostileAnswer, shape)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
  return 0;
}
const int registered = register_shapes();

}  // namespace
}  // namespace pelmora
