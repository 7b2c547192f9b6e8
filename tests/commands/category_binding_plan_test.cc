// Binding proposals from the captured category lists of two MacCMS v10
// sites, served on 127.0.0.1: site A as the source (its JSON list mixes in
// its other modules' categories), site B as the target.
#include "commands/category_binding_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/curl_transport.h"
#include "support/files.h"
#include "support/test_server.h"

namespace {

using common::Json;
using testing_support::Reply;
using testing_support::TestServer;

// The body is JSON or XML while the content type says HTML, so the planner has to tell the format
// from the body. The path starts at COLLECTOR_SOURCE_DIR, so the working directory does not
// matter.
Reply captured(const std::string& stem) {
  Reply reply;
  reply.body = testing_support::read_file(std::string(COLLECTOR_SOURCE_DIR) +
                                          "/tests/fixtures/maccms-v10-kinds/" + stem + ".body");
  reply.content_type = "text/html;charset=utf-8";
  return reply;
}

class CategoryBindingPlanTest : public ::testing::Test {
 protected:
  CategoryBindingPlanTest() {
    // Both formats share one path and only the `at` parameter separates them: at=xml gets the XML
    // capture, any other query the JSON one. The two lists of A can therefore be asked for
    // independently.
    sites.on("/a/api.php/provide/vod/", [](const testing_support::RecordedRequest& request) {
      return captured(request.param("at") == "xml" ? "a_vod_list_xml_class_mixed"
                                                   : "a_vod_list_class_mixed");
    });
    // B's XML list was not captured: its JSON list is used alone.
    sites.on("/b/api.php/provide/vod/", [](const testing_support::RecordedRequest& request) {
      if (request.param("at") != "xml") return captured("b_vod_list_class");
      Reply missing;
      missing.status = 404;
      return missing;
    });
    // A closed interface gives this one answer whatever the query, with no branch on `at`.
    sites.serve("/closed/api.php/provide/vod/", captured("b_vod_closed"));
  }

  // The source address deliberately carries ac=videolist and pg=2. The planner has to turn it into
  // a request for the category list, with ac=list and no page, and the first test checks this on
  // the recorded requests.
  Json config(const std::string& target) const {
    return {{"maccms_url", sites.url("/" + target + "/")},
            {"collect_urls", {{{"url", sites.url("/a/api.php/provide/vod/?ac=videolist&pg=2")}}}}};
  }

  TestServer sites;
  net::CurlTransport transport;
};

TEST_F(CategoryBindingPlanTest, CapturedSitesBindEveryVideoCategory) {
  // With false as the last argument, ids in the document's category_mapping would be kept. This
  // document has no mapping, so each proposal here comes from comparing names.
  commands::BindingPlan plan = commands::plan_bindings(config("b"), transport, false);
  ASSERT_EQ(plan.target_error, "");
  EXPECT_EQ(plan.target_origin, sites.url("/b/api.php/provide/vod/?ac=list"));
  ASSERT_EQ(plan.target.size(), 16u);
  // These are assertions rather than expectations because the next line takes the first element,
  // which must exist.
  ASSERT_EQ(plan.sources.size(), 1u);
  const commands::SourceBindings& a = plan.sources[0];
  ASSERT_EQ(a.error, "");

  // A's category → B's id and the rule, in A's order.
  const std::vector<std::string> expected = {
      "电影 → 1 电影 (same name)",       "连续剧 → 2 电视剧 (synonym)",
      "综艺 → 3 综艺 (same name)",       "动漫 → 4 动漫 (same name)",
      "动作片 → 5 动作 (similar name)",  "喜剧片 → 6 喜剧 (similar name)",
      "爱情片 → 7 爱情 (similar name)",  "科幻片 → 8 科幻 (similar name)",
      "恐怖片 → 9 恐怖 (similar name)",  "剧情片 → 10 剧情 (similar name)",
      "战争片 → 11 战争 (similar name)", "国产剧 → 12 国产剧 (same name)",
      "港台剧 → 13 港台剧 (same name)",  "日韩剧 → 14 日韩剧 (same name)",
      "欧美剧 → 15 欧美剧 (same name)",  "纪录片 → 16 纪录片 (same name)",
  };
  // Flattening each proposal to one line of text compares name, id, target name and rule at once,
  // and a failure prints both whole lists.
  std::vector<std::string> shown;
  for (const auto& proposal : a.proposals) {
    shown.push_back(proposal.source.name + " → " + commands::proposal_text(proposal));
  }
  EXPECT_EQ(shown, expected);
  // Names from A's other modules are set apart here instead of being proposed, so they can never
  // take a video category's id on B.
  EXPECT_EQ(a.other_modules, (std::vector<std::string>{"资讯", "影评&花絮", "漫画", "热血·冒险",
                                                       "明星", "内地明星"}));
  EXPECT_EQ(a.first_page_records.at("欧美剧"), 2);

  // Each list was asked for once as JSON and once as XML, without the page.
  for (const auto& request : sites.requests()) {
    EXPECT_EQ(request.param("ac"), "list") << request.target;
    EXPECT_EQ(request.param("pg"), "") << request.target;
  }
  EXPECT_EQ(sites.requests_to("/a/api.php/provide/vod/").size(), 2u);
}

TEST_F(CategoryBindingPlanTest, MappingAndSynonymsOfTheDocumentApply) {
  Json document = config("b");
  // The mapping is wrong on purpose: id 3 is 综艺 on B. A kept id then reads "3 综艺 (kept)", while a
  // fresh match by name reads "1 电影 (same name)", so the two calls below cannot be confused.
  document["category_mapping"] = {{"电影", 3}};
  document["target_categories"] = sites.url("/b/api.php/provide/vod/?ac=detail");
  commands::BindingPlan plan = commands::plan_bindings(document, transport, false);
  ASSERT_EQ(plan.sources.size(), 1u);
  EXPECT_EQ(commands::proposal_text(plan.sources[0].proposals.front()), "3 综艺 (kept)");
  EXPECT_EQ(commands::proposal_text(
                commands::plan_bindings(document, transport, true).sources[0].proposals.front()),
            "1 电影 (same name)");

  // A bare string is not an acceptable value for the synonyms; it ends the plan with Fatal instead
  // of being ignored.
  document["category_synonyms"] = "纪实";
  EXPECT_THROW(commands::plan_bindings(document, transport, false), common::Fatal);
}

TEST_F(CategoryBindingPlanTest, ClosedTargetSaysWhyAndAsksNoSource) {
  commands::BindingPlan plan = commands::plan_bindings(config("closed"), transport, false);
  EXPECT_NE(plan.target_error.find("采集接口已关闭"), std::string::npos) << plan.target_error;
  EXPECT_TRUE(plan.sources.empty());
  // The empty request log proves more than the empty list of sources: A was not contacted at all
  // once the target had failed.
  EXPECT_TRUE(sites.requests_to("/a/api.php/provide/vod/").empty());

  // maccms_url without a scheme is a web address all the same.
  Json document = config("closed");
  std::string url = document["maccms_url"];
  // Cutting three characters past the start of "://" leaves host, port and path. The origin is
  // still expected with its scheme, and it is filled in even though this target is closed.
  document["maccms_url"] = url.substr(url.find("://") + 3);
  EXPECT_EQ(commands::plan_bindings(document, transport, false).target_origin,
            sites.url("/closed/api.php/provide/vod/?ac=list"));
}

}  // namespace
