// Hostile JSON texts against the reader's limits: each must be refused (or,
// for wide objects with long keys inside the limits, read) in linear time and
// small memory. peak_rss_mib is the process's peak so far, inputs included.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "common/json.h"

namespace {

double peak_rss_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// `count` members "<prefix><i>": i, with `prefix` making every key long.
std::string wide_object(std::size_t count, const std::string& prefix) {
  std::string text = "{";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += '"' + prefix + std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + "}";
}

void read(benchmark::State& state, const std::string& text, bool accepted) {
  for (auto _ : state) {
    common::Json value;
    bool read = common::try_parse_json(text, value);
    if (read != accepted) state.SkipWithError("the reader's answer changed");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["text_mib"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["peak_rss_mib"] = peak_rss_mib();
}

// A receive reply nested a million levels deep, the deep member first.
void BM_MillionLevelsDeep(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 1'000'000; ++i) text += "{\"a\":[";
  read(state, text, false);
}

// One feed item with 400,000 members.
void BM_ItemWith400kMembers(benchmark::State& state) {
  static const std::string text = R"({"list": [)" + wide_object(400'000, "vod_field_") + "]}";
  read(state, text, false);
}

// A category mapping of 2.5 million entries.
void BM_Mapping2500kEntries(benchmark::State& state) {
  static const std::string text = R"({"category_mapping": )" + wide_object(2'500'000, "分类") + "}";
  read(state, text, false);
}

// The widest object accepted, with 1 KiB keys that differ only at the end:
// repeated-key checks by comparison would cost 10,000² / 2 key compares.
void BM_WidestObjectWithLongKeys(benchmark::State& state) {
  static const std::string text = wide_object(common::kMaxJsonMembers, std::string(1024, 'k'));
  read(state, text, true);
}

BENCHMARK(BM_MillionLevelsDeep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemWith400kMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mapping2500kEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidestObjectWithLongKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
