// Item processing throughput: validation with title rules, then preparation
// with category mapping, over a realistic feed page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/logger.h"
#include "process/item_preparation.h"
#include "process/item_validation.h"
#include "process/record.h"

namespace {

using common::Json;

// Sets both the number of items built and the number reported per pass, so the rate stays right
// when it changes.
constexpr int kPageSize = 100;

// The raw string needs its "json" delimiter: the lookahead rule contains a parenthesis followed by
// a quote, which would end a plain one. JSON then halves the backslashes, so a rule written with
// \\s is read as \s.
Json configuration() {
  return Json::parse(R"json({
    "title_replace_rules": {
      "\\[(?:HD|BD|TC|TS)\\]": "",
      "【[^】]*】": "",
      "(?i)\\s*(?:1080p|720p|4k)\\b": "",
      "第0*(\\d+)集": "第\\1集",
      "(?P<name>.+?)\\s*-\\s*(?:国语|粤语)版$": "\\g<name>",
      "\\s{2,}": " ",
      "^\\s+|\\s+$": "",
      "(?<=[\\p{Han}])\\s+(?=[\\p{Han}])": "",
      "(?:高清|超清)(?:版)?$": "",
      "&amp;": "&"
    },
    "filter_keywords": ["预告", "抢先版", "枪版"],
    "enable_filter": true,
    "filter_rules": ["sample", "trailer"],
    "enable_name_mapping": true,
    "default_type_id": 1
  })json");
}

process::CategoryMapping mapping() {
  const char* const names[] = {"电影",   "电视剧",   "综艺",     "动漫",   "纪录片",
                               "动作片", "喜剧片",   "爱情片",   "科幻片", "恐怖片",
                               "剧情片", "战争片",   "国产剧",   "港台剧", "日韩剧",
                               "欧美剧", "大陆综艺", "日韩动漫", "Action", "短剧"};
  process::CategoryMapping categories;
  std::int64_t id = 0;
  for (const char* name : names) categories.set(name, ++id);
  return categories;
}

// A page as a collection feed sends it: most items carry a mapped category,
// some only a tag or a title to go by, a few are filtered out.
Json page() {
  // Taken in turn by i % 10. Six names match a mapping key exactly; "ACTION" differs from its key
  // in case, "剧情" and "网络电影" are not keys, and the last is empty.
  const std::vector<std::string> names = {"动作片",   "喜剧片",   "国产剧", "ACTION",   "欧美剧",
                                          "日韩动漫", "大陆综艺", "剧情",   "网络电影", ""};
  Json items = Json::array();
  for (int i = 0; i < kPageSize; ++i) {
    std::string n = std::to_string(i);
    // Item 12, for example, is titled "[HD]【独播】影片12 第04集 1080P - 国语版", since 12 % 9 + 1 is 4.
    // Several title rules find something to replace in it.
    Json item = {{"vod_id", i},
                 {"vod_name", "[HD]【独播】影片" + n + " 第0" + std::to_string(i % 9 + 1) +
                                  "集 1080P - 国语版"},
                 {"type_id", 0},
                 {"type_name", names[i % names.size()]},
                 {"vod_class", "剧情,悬疑, 犯罪"},
                 {"vod_remarks", "更新至" + n + "集"},
                 {"vod_play_from", "m3u8"},
                 {"vod_play_url", "第01集$https://v.example/" + n + "/index.m3u8"}};
    // Items 0, 25, 50 and 75 get a title with the filter keyword "预告".
    if (i % 25 == 0) item["vod_name"] = "影片" + n + " 预告";
    // These are the ten items whose type_name is empty too, which leaves only the title to find a
    // category by.
    if (i % 10 == 9) item["vod_class"] = "";
    items.push_back(std::move(item));
  }
  return items;
}

void BM_ValidateAndPrepare(benchmark::State& state) {
  // Records are formatted as in a run at INFO, but not written out.
  common::Logger::instance().set_threshold(common::Level::kInfo);
  common::Logger::instance().set_sink([](common::Level, const std::string&, const std::string&) {});

  const Json config = configuration();
  const process::ValidationRules validation = process::read_validation_rules(config);
  const process::PreparationRules preparation = process::read_preparation_rules(config);
  const process::CategoryMapping categories = mapping();
  const Json source_page = page();
  const Json remark = "资源站A";
  std::size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    process::Records records = process::records_of(process::ContentKind::kVod, Json(source_page));
    state.ResumeTiming();
    // As a page worker hands them on: the valid records moved into a list of
    // their own, then prepared in place.
    process::Records valid;
    valid.reserve(records.size());
    for (process::Record& record : records) {
      if (process::judge_item(record, validation).passed) valid.push_back(std::move(record));
    }
    process::process_collected_data(valid, remark, preparation, categories);
    kept = valid.size();
    benchmark::DoNotOptimize(valid);
  }
  state.SetItemsProcessed(state.iterations() * kPageSize);
  state.counters["kept_per_page"] = static_cast<double>(kept);
  common::Logger::instance().set_sink({});
}
BENCHMARK(BM_ValidateAndPrepare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
