#include "process/year_range.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using common::Json;
using process::read_year_range;
using process::record_year;

TEST(YearRangeTest, ConfiguredFormsAndTheYearsTheyKeep) {
  struct Case {
    Json value;
    std::optional<int> from, to;
  };
  const Case cases[] = {
      {"2015-", 2015, std::nullopt}, {"-2020", std::nullopt, 2020}, {"2018-2022", 2018, 2022},
      {" 2018 - 2022 ", 2018, 2022}, {"2019", 2019, 2019},          {2019, 2019, 2019},
      {"2020-2020", 2020, 2020},
  };
  for (const Case& c : cases) {
    auto range = read_year_range(c.value);
    ASSERT_TRUE(range) << c.value.dump();
    EXPECT_EQ(range->from, c.from) << c.value.dump();
    EXPECT_EQ(range->to, c.to) << c.value.dump();
  }
  EXPECT_EQ(read_year_range(" 2018-2022 ")->text, "2018-2022");
}

TEST(YearRangeTest, OtherFormsAreNoRange) {
  const Json values[] = {"",
                         "-",
                         "2022-2018",
                         "15-20",
                         "2015-20",
                         "20155",
                         "2015~2020",
                         "2015-2020-",
                         "abc",
                         2019.5,
                         99,
                         nullptr,
                         Json::array({2015, 2020}),
                         true};
  for (const Json& value : values) EXPECT_FALSE(read_year_range(value)) << value.dump();
}

TEST(YearRangeTest, ARecordsYearIsItsFirstFourDigits) {
  struct Case {
    Json vod_year;
    std::optional<int> year;
  };
  const Case cases[] = {
      {"2019", 2019},
      {" 2019 ", 2019},
      {"2019年", 2019},
      {2019, 2019},
      {"", std::nullopt},
      {"0", std::nullopt},
      {0, std::nullopt},
      {"未知", std::nullopt},
      {"19", std::nullopt},
      {"20190", std::nullopt},
      {"年2019", std::nullopt},
      {nullptr, std::nullopt},
      {Json::array({2019}), std::nullopt},
      {2019.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(record_year(c.vod_year), c.year) << c.vod_year.dump();
}

TEST(YearRangeTest, BothEndsAreInside) {
  const auto range = *read_year_range("2018-2022");
  EXPECT_TRUE(process::outside(range, 2017));
  EXPECT_FALSE(process::outside(range, 2018));
  EXPECT_FALSE(process::outside(range, 2022));
  EXPECT_TRUE(process::outside(range, 2023));
  EXPECT_FALSE(process::outside(*read_year_range("-2020"), 1950));
  EXPECT_TRUE(process::outside(*read_year_range("2015-"), 2014));
}

}  // namespace
