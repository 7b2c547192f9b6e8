/*
 * Checks reading a JSON file as UTF-8 or GBK and writing one back as indented UTF-8. The tests
 * work on real files in a temporary directory and compare parsed values after reading and exact
 * bytes after writing. Input that cannot be read must end in common::Failure.
 */
#include "service/json_file.h"

#include <gtest/gtest.h>

#include "common/failure.h"
#include "support/file_modes.h"

namespace {

using common::Json;
namespace fs = std::filesystem;
using service_testing::read_file;
using service_testing::write_file;
using testing_support::TempDir;

// {"name": "电影站"} in GBK.
const std::string kGbkDocument = "{\"name\": \"\xB5\xE7\xD3\xB0\xD5\xBE\"}";

TEST(ReadJsonUtf8OrGbkTest, ReadsEitherEncoding) {
  TempDir dir;
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"utf-8", "{\"name\": \"电影站\"}"},
      {"gbk", kGbkDocument},
  };
  for (const auto& c : cases) {
    // The GBK bytes start with 0xB5, which cannot begin a UTF-8 character, so this document is
    // readable only through the second encoding.
    write_file(dir / "config.json", c.bytes);
    EXPECT_EQ(service::read_json_utf8_or_gbk(dir / "config.json")["name"], "电影站") << c.label;
  }
}

TEST(ReadJsonUtf8OrGbkTest, UnreadableInBothFails) {
  TempDir dir;
  for (std::string bytes : {
           std::string("{\"a\": \"\xFF\xFF\"}"),   // neither UTF-8 nor GBK
           std::string("\xEF\xBB\xBF{\"a\": 1}"),  // a byte-order mark
           std::string("{\"a\": 1"),               // not JSON
           std::string(""),
       }) {
    write_file(dir / "config.json", bytes);
    EXPECT_THROW(service::read_json_utf8_or_gbk(dir / "config.json"), common::Failure) << bytes;
  }
  EXPECT_THROW(service::read_json_utf8_or_gbk(dir / "missing.json"), common::Failure);
}

TEST(WriteJsonFileTest, WritesIndentedUtf8AndKeepsTheFileMode) {
  TempDir dir;
  // The old file has another encoding and a mode unlike the usual 0644, so the checks below show
  // that the content is replaced while the mode survives.
  write_file(dir / "config.json", kGbkDocument, 0640);
  Json document = Json::parse(R"({"name": "电影站", "list": [1, 2], "obj": {}})");
  service::write_json_file(dir / "config.json", document);
  EXPECT_EQ(read_file(dir / "config.json"),
            "{\n    \"name\": \"电影站\",\n    \"list\": [\n        1,\n        2\n    ],\n"
            "    \"obj\": {}\n}");
  EXPECT_EQ(service_testing::mode_of(dir / "config.json"), 0640u);
  // A single directory entry means that writing left no temporary file beside the document.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
