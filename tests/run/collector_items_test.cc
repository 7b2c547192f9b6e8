// The collector's item operations work on its own configuration document and
// on the category mapping its configuration check converted.
#include <gtest/gtest.h>

#include <sstream>

#include "common/json.h"
#include "run/collector.h"
#include "support/collector_options.h"
#include "support/log_capture.h"

namespace {

using common::Json;
using testing_support::LogCapture;

// The fixture builds the collector from one small configuration, and the tests then call its item
// operations directly, with no collecting run in between.
class CollectorItemsTest : public ::testing::Test {
 protected:
  CollectorItemsTest() : collector(document(), options()) {}

  static Json document() {
    // Mapping ids come in three forms: a numeric string, a float and a non-number. The default
    // type id is a string too, so the tests show the conversion as well as the lookup.
    return {{"maccms_url", "127.0.0.1:9/"},
            {"api_key", "0123456789abcdef"},
            {"check_update", false},
            {"show_ad", false},
            {"category_mapping", {{"动作片", "7"}, {"电影", 1.0}, {"坏", "x"}}},
            {"title_replace_rules", {{R"(\[.*?\])", ""}}},
            {"default_type_id", "9"}};
  }

  run::CollectorOptions options() { return testing_support::test_options(out); }

  // Declaration order matters here. Members are constructed in this order, and the collector's
  // initialiser passes `out` through options(), so the stream must already exist.
  LogCapture logs;
  std::ostringstream out;
  run::MacCmsCollector collector;
};

TEST_F(CollectorItemsTest, UsesTheConvertedMapping) {
  EXPECT_EQ(collector.get_category_id("动作片"), 7);
  EXPECT_EQ(collector.get_category_id("电影"), 1);
  // The id "x" cannot become an integer, so the entry was dropped and the name looks up like an
  // unknown one.
  EXPECT_EQ(collector.get_category_id("坏"), std::nullopt);
  // 国产动作片 is no key of the mapping. It gets 7 because it contains the key 动作片.
  EXPECT_EQ(collector._map_category({{"type_name", "国产动作片"}}), 7);
}

TEST_F(CollectorItemsTest, ValidatesAndPreparesWithItsConfiguration) {
  EXPECT_EQ(collector._apply_title_replacements("[HD]电影A[中字]"), "电影A");

  Json list = Json::parse(R"([
      {"vod_name": "[HD]动作片甲", "type_name": "", "vod_play_url": "u", "vod_remarks": "HD"},
      {"vod_name": "喜剧乙", "type_name": "喜剧", "vod_play_url": "u"}])");
  Json& prepared = collector._process_collected_data(list, "站A");
  // The list is edited in place and handed back by reference, so a caller's own list changes.
  EXPECT_EQ(&prepared, &list);
  // type_name is empty here, so the 7 has to come from 动作片 inside vod_name. The second item
  // matches no key by type or title and falls back to the default 9.
  EXPECT_EQ(list[0]["type_id"], 7);
  EXPECT_EQ(list[0]["vod_remarks"], "HD - 站A");
  EXPECT_EQ(list[1]["type_id"], 9);

  for (Json& item : list) EXPECT_TRUE(collector._validate_item(item));
  // Read after both calls, so the test does not fix which of them strips "[HD]".
  EXPECT_EQ(list[0]["vod_name"], "动作片甲");
}

}  // namespace
