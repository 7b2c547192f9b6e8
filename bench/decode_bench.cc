// Decoding speed of feed pages: a usual page of 100 items in JSON and in
// XML, and a 20 MB page of each, from body text to the page's records; beside
// them the same JSON pages read by a plain nlohmann::json parse.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "common/json.h"
#include "net/charset.h"
#include "process/record.h"
#include "source/feed_decoding.h"
#include "source/feed_fetch.h"

namespace {

// 20u << 20 is 20,971,520 bytes. The page builders hold it against the list text alone, so a
// finished page exceeds it by up to one item plus the wrapper.
constexpr std::size_t kLargePageBytes = 20u << 20;

std::string play_list(int id, const char* ext) {
  std::string list;
  for (int episode = 1; episode <= 24; ++episode) {
    if (episode > 1) list += '#';
    list += "第" + std::to_string(episode) + "集$https://cdn.example.test/v" + std::to_string(id) +
            "/" + std::to_string(episode) + "/index." + ext + "?t=1&k=ab12";
  }
  return list;
}

// One record as a MacCMS site sends it in a full list (ac=videolist).
common::Json item(int id) {
  std::string content = "<p>";
  for (int i = 0; i < 12; ++i)
    content += "第" + std::to_string(id) + "部影片的剧情简介，含“引号”&符号。";
  content += "</p>";
  // Every inner pair starts with a string, which makes the whole list a JSON object instead of an
  // array. In vod_play_url "$$$" parts the two play lists, in the order of the names in
  // vod_play_from.
  return {{"vod_id", id},
          {"type_id", 6 + id % 10},
          {"vod_name", "星河奇缘第" + std::to_string(id) + "部"},
          {"vod_sub", "副标题"},
          {"vod_en", "xinghe" + std::to_string(id)},
          {"vod_tag", "标签A,标签B"},
          {"vod_class", "喜剧片,爱情片"},
          {"vod_pic", "https://img.example.test/upload/vod/" + std::to_string(id) + ".jpg"},
          {"vod_actor", "演员甲,演员乙,演员丙"},
          {"vod_director", "导演" + std::to_string(id)},
          {"vod_remarks", "更新至第24集"},
          {"vod_area", "大陆"},
          {"vod_lang", "国语"},
          {"vod_year", "2024"},
          {"vod_time", "2026-12-17 07:39:26"},
          {"vod_content", content},
          {"vod_play_from", "m3u8$$$dplayer"},
          {"vod_play_url", play_list(id, "m3u8") + "$$$" + play_list(id, "mp4")},
          {"type_name", "喜剧片"}};
}

// Adds items until both minimums are met: (0, 100) gives exactly 100 items, while
// (kLargePageBytes, 0) stops at the first item that brings the list to that size.
std::string json_page(std::size_t min_bytes, std::size_t min_items) {
  std::string items;
  std::size_t count = 0;
  while (count < min_items || items.size() < min_bytes) {
    if (count > 0) items += ',';
    // Ids start at 1 because the count is raised before the item is built; the comma test above
    // still sees the old count, so the first item gets none.
    items += item(static_cast<int>(++count)).dump();
  }
  return R"({"code":1,"msg":"数据列表","page":1,"pagecount":90,"list":[)" + items + "]}";
}

// Takes its texts from item(), so for one id the XML and JSON pages carry the same titles, people
// and description.
std::string xml_video(int id) {
  common::Json record = item(id);
  // Serves string members only, since get<std::string>() throws on a number; type_id is therefore
  // read as an int below.
  auto text = [&](const char* key) { return record[key].get<std::string>(); };
  std::string from = "m3u8";
  return "<video><last>" + text("vod_time") + "</last><id>" + std::to_string(id) + "</id><tid>" +
         std::to_string(record["type_id"].get<int>()) + "</tid><name><![CDATA[" + text("vod_name") +
         "]]></name><type>" + text("type_name") + "</type><pic>" + text("vod_pic") +
         "</pic><lang>国语</lang><area>大陆</area><year>2024</year>"
         "<state>24</state><note><![CDATA[" +
         text("vod_remarks") + "]]></note><actor><![CDATA[" + text("vod_actor") +
         "]]></actor><director><![CDATA[" + text("vod_director") +
         "]]></director><dl><dd flag=\"m3u8\"><![CDATA[" + play_list(id, "m3u8") +
         "]]></dd><dd flag=\"dplayer\">" + play_list(id, "mp4") + "</dd></dl><des><![CDATA[" +
         text("vod_content") + "]]></des></video>";
}

std::string xml_page(std::size_t min_bytes, std::size_t min_items) {
  std::string videos;
  std::size_t count = 0;
  // Same stopping rule as json_page, but the elements need no separator.
  while (count < min_items || videos.size() < min_bytes)
    videos += xml_video(static_cast<int>(++count));
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"5.1\"><list page=\"1\" "
         "pagecount=\"90\">" +
         videos + "</list></rss>";
}

// As the fetch decodes a UTF-8 page: checked, read where it lies, then its
// items moved into the page's records.
void decode(benchmark::State& state, const std::string& page) {
  // Declared outside the loop so that the count of the last iteration is still there for the
  // counters.
  std::size_t items = 0;
  for (auto _ : state) {
    // This check runs inside the timed loop, so its cost is part of the result.
    if (!net::already_utf8(page, "utf-8")) state.SkipWithError("the page is not UTF-8");
    std::optional<common::Json> decoded = source::decode_feed_text(page);
    source::FoundList found = source::find_list(*decoded);
    // The move takes the items out of the decoded document, so each iteration has to decode the
    // page afresh. The records and what is left of the document are destroyed at the end of the
    // iteration, within the measured time.
    process::Records records = process::records_of(process::kDefaultKind, std::move(*found.items));
    items = records.size();
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  // One iteration's count can stand for all of them because every iteration decodes the same
  // unchanged page.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["page_items"] = static_cast<double>(items);
}

// The parser alone, without limits, key order or the search for the list.
void plain_parse(benchmark::State& state, const std::string& page) {
  for (auto _ : state) {
    nlohmann::json parsed = nlohmann::json::parse(page);
    // Keeps the compiler from dropping a parse whose result is otherwise unused.
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The static page is built on the first call, before the timed loop starts, and then shared: the
// full decoding and the plain parse read the same bytes, so their figures can be compared.
const std::string& usual_json_page() {
  static const std::string page = json_page(0, 100);
  return page;
}

const std::string& large_json_page() {
  static const std::string page = json_page(kLargePageBytes, 0);
  return page;
}

void BM_JsonPage100(benchmark::State& state) { decode(state, usual_json_page()); }

void BM_PlainJsonParse100(benchmark::State& state) { plain_parse(state, usual_json_page()); }

void BM_XmlPage100(benchmark::State& state) {
  static const std::string page = xml_page(0, 100);
  decode(state, page);
}

void BM_JsonPage20MB(benchmark::State& state) { decode(state, large_json_page()); }

void BM_PlainJsonParse20MB(benchmark::State& state) { plain_parse(state, large_json_page()); }

void BM_XmlPage20MB(benchmark::State& state) {
  static const std::string page = xml_page(kLargePageBytes, 0);
  decode(state, page);
}

BENCHMARK(BM_JsonPage100);
BENCHMARK(BM_PlainJsonParse100);
BENCHMARK(BM_XmlPage100);
BENCHMARK(BM_JsonPage20MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainJsonParse20MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlPage20MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
