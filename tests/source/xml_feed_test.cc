/*
 * Checks how an XML video feed turns into the JSON object that the rest of the collector pages
 * through. Most tests build a short document, pass it to decode_xml_feed and compare the `list`
 * items and paging members with expected JSON; bad documents must throw common::Failure instead.
 * The ampersand repair is tested by itself and again through whole documents, since its effect
 * shows in element text, attributes and play lists. The last test reads captured feeds and hands
 * the decoded object on to page_object and next_page, which ties the decoder's output to what
 * paging expects.
 */
#include "source/xml_feed.h"

#include <gtest/gtest.h>

#include "source/pagination.h"
#include "support/feed_fixture.h"
#include "support/log_capture.h"
#include "support/thrown_failure.h"

namespace {

using testing_support::thrown_failure;

using common::Json;
using testing_support::LogCapture;

// The items of a feed whose <list> holds `videos`.
Json items_of(const std::string& videos) {
  Json decoded = source::decode_xml_feed(R"(<?xml version="1.0" encoding="utf-8"?><rss><list>)" +
                                         videos + "</list></rss>");
  // The <list> built here has no paging attributes, so `list` must be the sole member. EXPECT is
  // used because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(decoded.size(), 1u);
  return decoded.at("list");
}

// A `&` stays only where it starts one of the five predefined references, in lower case, or a
// numeric reference to a character XML allows. Elsewhere it becomes `&amp;`, so `&nbsp;` turns
// into `&amp;nbsp;`. The hex marker must be a small x and the semicolon must be there. In `&&lt;`
// the first `&` is escaped and the second kept, as it begins a whole reference. CDATA sections and
// comments are copied unchanged, and an unclosed CDATA section runs to the end of the text.
TEST(XmlFeedTest, AmpersandRepairLeavesReferencesAndVerbatimSections) {
  struct Case {
    const char* text;
    const char* repaired;
  } cases[] = {
      {"a&b", "a&amp;b"},
      {"&amp;&lt;&gt;&quot;&apos;", "&amp;&lt;&gt;&quot;&apos;"},
      {"&#39;&#x27;&#x1F600;", "&#39;&#x27;&#x1F600;"},
      {"&nbsp;&AMP;&#X27;", "&amp;nbsp;&amp;AMP;&amp;#X27;"},
      // References to characters XML does not allow, and unfinished ones.
      {"&#0;&#xD800;&#x110000;&#99999999999;",
       "&amp;#0;&amp;#xD800;&amp;#x110000;&amp;#99999999999;"},
      {"&#;&#x;&#39&#3a;", "&amp;#;&amp;#x;&amp;#39&amp;#3a;"},
      {"&apos &amp", "&amp;apos &amp;amp"},
      {"&&lt;", "&amp;&lt;"},
      {"end&", "end&amp;"},
      {"none", "none"},
      {"<a>x&y<![CDATA[u?a=1&b=2&#39;]]>&</a>", "<a>x&amp;y<![CDATA[u?a=1&b=2&#39;]]>&amp;</a>"},
      {"<!-- a&b --><![CDATA[]]>&", "<!-- a&b --><![CDATA[]]>&amp;"},
      {"<![CDATA[& never closed", "<![CDATA[& never closed"},
      {"<![CDATA[&]]>&<![CDATA[&]]>", "<![CDATA[&]]>&amp;<![CDATA[&]]>"},
      {"<b a=\"1&2\"/>&", "<b a=\"1&amp;2\"/>&amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(source::repair_ampersands(c.text), c.repaired) << c.text;
}

// Child tags are renamed by a fixed mapping, for example `note` to `vod_remarks`. A tag outside
// the mapping keeps its own name, as `tid` does. Matching is case-sensitive, so `<Name>` becomes a
// member of its own and leaves `vod_name` alone.
TEST(XmlFeedTest, VideosBecomeItemsInDocumentOrderWithTheTagMapping) {
  LogCapture log;
  Json items = items_of(
      "<video><id>1</id><name>甲</name><type>电影</type><pic>p</pic><lang>国语</lang>"
      "<area>大陆</area><year>2001</year><state>1</state><note>HD</note><actor>演员</actor>"
      "<director>导演</director><des>简介</des><last>2026-01-01</last><tid>7</tid>"
      "<Name>大写</Name></video>"
      "<video><name>乙</name></video>");
  ASSERT_EQ(items.size(), 2u);
  // Values stay strings, even numeric ones such as the id "1". Comparing the dumped texts also
  // brings the order of the members into the check.
  EXPECT_EQ(items[0].dump(), Json::parse(R"({
      "vod_id": "1", "vod_name": "甲", "type_name": "电影", "vod_pic": "p", "vod_lang": "国语",
      "vod_area": "大陆", "vod_year": "2001", "vod_serial": "1", "vod_remarks": "HD",
      "vod_actor": "演员", "vod_director": "导演", "vod_content": "简介",
      "vod_time": "2026-01-01", "tid": "7", "Name": "大写"})")
                                 .dump());
  EXPECT_EQ(items[1], Json::parse(R"({"vod_name": "乙"})"));
  // The logged count is the number of items, here the two <video> elements.
  EXPECT_TRUE(log.has(common::Level::kDebug, "XML解析结果: 2 条数据"));
}

// Two tags can map to one member: `note` and `remarks` both give `vod_remarks`, `content` and
// `des` both give `vod_content`. The last one in the document wins, but the member keeps the
// position of its first appearance. Here `vod_remarks` stays in front although its final value
// comes from the third tag.
TEST(XmlFeedTest, LaterMembersOverwriteEarlierOnesInPlace) {
  Json items = items_of(
      "<video><note>旧</note><name>甲</name><remarks>新</remarks>"
      "<content>内容</content><des>简介</des><name>乙</name></video>");
  EXPECT_EQ(
      items[0].dump(),
      Json::parse(R"({"vod_remarks": "新", "vod_name": "乙", "vod_content": "简介"})").dump());
}

// The value joins text and CDATA pieces up to the first child element. In <actor> the <b> ends it,
// so only the first character remains. A comment does not end it: the texts on both sides of the
// one in <lang> are joined.
TEST(XmlFeedTest, ValueIsTheTextBeforeTheFirstChildUntrimmed) {
  Json items = items_of(
      "<video><name>  甲 乙  </name><actor>前<b>内</b>后</actor><year/>"
      "<area><![CDATA[大]]>陆<!-- note --></area><lang>国<!-- x -->语</lang></video>");
  EXPECT_EQ(items[0]["vod_name"], "  甲 乙  ");
  EXPECT_EQ(items[0]["vod_actor"], "前");
  // An empty element still gives a member, with an empty string, so it differs from an absent tag.
  EXPECT_EQ(items[0]["vod_year"], "");
  EXPECT_EQ(items[0]["vod_area"], "大陆");
  EXPECT_EQ(items[0]["vod_lang"], "国语");
}

// Covers both outcomes of decoding one <name>. Inside CDATA even `&amp;` stays literal, while
// outside it the predefined and numeric references are resolved. References the repair escaped
// come back as they were written, so `&nbsp;` decodes to the text `&nbsp;`. A document type is
// accepted if it is bare or declares only elements; an entity declaration or an external
// identifier is refused, even when the text never uses the entity, as in the `%` case.
TEST(XmlFeedTest, TextCasesDecodeOrFail) {
  struct Case {
    // Placed between the XML declaration and the root element; empty for no document type.
    const char* doctype;
    const char* name;      // the content of <name>
    const char* expected;  // the decoded vod_name; nullptr: the parse fails with `failure`
    // The end of the expected message; nullptr in the rows that decode.
    const char* failure;
  } cases[] = {
      {"", "<![CDATA[Tom & Jerry]]>", "Tom & Jerry", nullptr},
      {"", "<![CDATA[http://x/v?a=1&b=2]]>", "http://x/v?a=1&b=2", nullptr},
      {"", "<![CDATA[&amp;&#39;]]>", "&amp;&#39;", nullptr},
      {"", "a&b", "a&b", nullptr},
      {"", "&#39;&#x27;&#20013;", "''中", nullptr},
      {"", "&nbsp;&copy;", "&nbsp;&copy;", nullptr},
      {"", "&#0;&#xFFFE;", "&#0;&#xFFFE;", nullptr},
      {"", "&amp;&lt;&gt;&quot;&apos;", "&<>\"'", nullptr},
      {"", "<!-- a&b -->甲", "甲", nullptr},
      {"<!DOCTYPE rss>", "甲&nbsp;", "甲&nbsp;", nullptr},
      {"<!DOCTYPE rss [<!ELEMENT rss ANY>]>", "甲", "甲", nullptr},
      {"<!DOCTYPE rss [<!ENTITY nbsp \"&#160;\">]>", "&nbsp;", nullptr, "不接受实体声明"},
      {"<!DOCTYPE rss [<!ENTITY % p \"x\">]>", "甲", nullptr, "不接受实体声明"},
      {"<!DOCTYPE rss [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>", "&ext;", nullptr,
       "不接受实体声明"},
      {"<!DOCTYPE rss SYSTEM \"http://127.0.0.1:9/feed.dtd\">", "甲", nullptr,
       "不接受外部文档类型"},
      {"<!DOCTYPE rss PUBLIC \"-//x//y\" \"feed.dtd\">", "甲", nullptr, "不接受外部文档类型"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(R"(<?xml version="1.0" encoding="utf-8"?>)") + c.doctype +
                       "<rss><list><video><name>" + c.name + "</name></video></list></rss>";
    if (c.expected) {
      EXPECT_EQ(source::decode_xml_feed(text)["list"][0]["vod_name"], c.expected) << text;
      continue;
    }
    auto failure = thrown_failure([&] { source::decode_xml_feed(text); });
    ASSERT_TRUE(failure) << "no failure: " << text;
    EXPECT_EQ(failure->kind(), common::FailureKind::kSyntax);
    // The place where the reading stopped, then the refusal.
    EXPECT_EQ(failure->message().rfind("第 1 行第 ", 0), 0u) << failure->message();
    // Only the ending is compared, because the column before it differs from row to row.
    EXPECT_TRUE(failure->message().ends_with(c.failure)) << failure->message();
  }
}

// The repair must also reach attribute values and work next to CDATA, otherwise a bare `&` in a
// picture or play URL would make the whole feed unreadable.
TEST(XmlFeedTest, BareAmpersandsInAttributesAndPlayLists) {
  Json items =
      items_of(R"(<video><pic>u?x=1&y=2</pic><dl><dd flag="a&b"><![CDATA[1$u?p=1&q=2]]></dd>)"
               R"(<dd flag="c">2$v?r=1&s=2</dd></dl></video>)");
  EXPECT_EQ(items[0]["vod_pic"], "u?x=1&y=2");
  EXPECT_EQ(items[0]["vod_play_from"], "a&b$$$c");
  // Two sources joined by `$$$`: `1$u?p=1&q=2` from the CDATA and `2$v?r=1&s=2` from plain text.
  // Both arrive with their `&` as written.
  EXPECT_EQ(items[0]["vod_play_url"], "1$u?p=1&q=2$$$2$v?r=1&s=2");
}

// Only <dd> elements directly under the first <dl> and with a non-empty `flag` count as play
// sources. In the first row `a` and `b` are taken, while the <dd> without a flag and the one with
// an empty flag are skipped. Once there is a <dl>, both play members exist, if only as empty
// strings; without one, neither does.
TEST(XmlFeedTest, PlaySourcesComeFromTheFlaggedDdOfTheFirstDl) {
  struct Case {
    const char* video;
    // `dl` also appears as an ordinary child tag holding its own text, so a second <dl> overwrites
    // that member with "later" but adds no source. A `vod_play_url` already set from a tag is
    // replaced in its place.
    const char* members;
  } cases[] = {
      {R"(<video><dl><dd flag="a">1&x=1</dd><dd>2</dd><dd flag="">3</dd><dd flag="b">4</dd>)"
       R"(</dl></video>)",
       R"({"dl": "", "vod_play_from": "a$$$b", "vod_play_url": "1&x=1$$$4"})"},
      {R"(<video><dl><dd>1</dd><dd>2</dd></dl></video>)",
       R"({"dl": "", "vod_play_from": "", "vod_play_url": ""})"},
      {R"(<video><dl><dd flag="a"/></dl></video>)",
       R"({"dl": "", "vod_play_from": "a", "vod_play_url": ""})"},
      {R"(<video><dl><dd flag="a">1</dd></dl><dl>later<dd flag="b">2</dd></dl></video>)",
       R"({"dl": "later", "vod_play_from": "a", "vod_play_url": "1"})"},
      {R"(<video><vod_play_url>old</vod_play_url><dl><dd flag="a">1</dd></dl></video>)",
       R"({"vod_play_url": "1", "dl": "", "vod_play_from": "a"})"},
      {R"(<video><dl><x><dd flag="deep">1</dd></x></dl></video>)",
       R"({"dl": "", "vod_play_from": "", "vod_play_url": ""})"},
      {R"(<video><name>甲</name></video>)", R"({"vod_name": "甲"})"},
  };
  for (const auto& c : cases) {
    Json items = items_of(c.video);
    ASSERT_EQ(items.size(), 1u) << c.video;
    EXPECT_EQ(items[0].dump(), Json::parse(c.members).dump()) << c.video;
  }
}

// Videos are found at any depth below the root and listed in document order, a nested one after
// the one around it.
TEST(XmlFeedTest, EveryVideoBelowTheRootCountsButNotTheRoot) {
  Json decoded = source::decode_xml_feed(
      R"(<?xml version="1.0"?><video><name>根</name><list><video><name>外</name>)"
      R"(<video><name>内</name></video></video></list><deep><x><video/></x></deep></video>)");
  const Json& items = decoded["list"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["vod_name"], "外");
  // The inner <video> is an item and also an ordinary child of the outer one. As a child its value
  // is the text before its first element, which is empty.
  EXPECT_EQ(items[0]["video"], "");
  EXPECT_EQ(items[1]["vod_name"], "内");
  // A <video> without children still counts, as an empty object.
  EXPECT_EQ(items[2], Json::object());

  // Without an item below the root nor a `list` element there is no list.
  EXPECT_EQ(source::decode_xml_feed(R"(<?xml version="1.0"?><video><name>根</name></video>)"),
            Json::object());
}

// Readers can tell an empty window from a page that is no feed: a <list> without videos gives an
// empty array, together with the first list's paging, while a document with neither gives an empty
// object.
TEST(XmlFeedTest, AnEmptyListIsAListAndADocumentWithoutOneHasNone) {
  struct Case {
    const char* body;      // after the declaration
    const char* expected;  // the decoded object
  } cases[] = {
      // MacCMS's answer for a window without records.
      {R"(<rss version="5.1"><list page="1" pagecount="0" pagesize="20" recordcount="0"></list>)"
       R"(<class><ty id="1">电影</ty></class></rss>)",
       R"({"list": [], "page": 1, "pagecount": 0})"},
      {"<rss><list/></rss>", R"({"list": []})"},
      {R"(<rss><list page="1" pagecount="0"/><list page="2" pagecount="5"/></rss>)",
       R"({"list": [], "page": 1, "pagecount": 0})"},
      {R"(<rss><class><ty id="1">电影</ty></class></rss>)", "{}"},
      {"<html><body>维护中</body></html>", "{}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source::decode_xml_feed(std::string(R"(<?xml version="1.0"?>)") + c.body),
              Json::parse(c.expected))
        << c.body;
  }
}

// The text handed in and the text expected are the same characters, so a decoder that converted
// from the declared GBK would change them and fail here.
TEST(XmlFeedTest, TheDeclaredEncodingDoesNotChangeTheDecodedText) {
  Json decoded = source::decode_xml_feed(
      R"(<?xml version="1.0" encoding="GBK"?><rss><list><video><name>电影</name></video></list></rss>)");
  EXPECT_EQ(decoded["list"][0]["vod_name"], "电影");
}

// The cases are white space before the XML declaration, crossed tags, two roots, no root, a root
// left open and a repeated attribute.
TEST(XmlFeedTest, DocumentsThatAreNotWellFormedFail) {
  const char* bad[] = {
      " <?xml version=\"1.0\"?><rss/>",
      "\n<?xml version=\"1.0\"?><rss/>",
      "<?xml version=\"1.0\"?><rss><list></rss>",
      "<?xml version=\"1.0\"?><rss/><rss/>",
      "<?xml version=\"1.0\"?>",
      "<?xml version=\"1.0\"?><rss><video><name>甲</name></video>",
      "<?xml version=\"1.0\"?><rss a=\"1\" a=\"2\"/>",
  };
  for (const char* text : bad) EXPECT_THROW(source::decode_xml_feed(text), common::Failure) << text;
}

TEST(XmlFeedTest, ParserMessageNamesThePlace) {
  auto failure =
      thrown_failure([] { source::decode_xml_feed("<?xml version=\"1.0\"?>\n<rss><list></rss>"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "第 2 行第 13 列: 开始标签与结束标签不匹配");
}

// Each entity from `b` to `j` holds ten references to the one before it. With `a` ten characters
// long, `&j;` would expand over nine levels to 10 × 10^9, or ten billion, characters. The decoder
// has to refuse the declarations instead of expanding them.
TEST(XmlFeedTest, NestedEntitiesAreRefusedBeforeAnyExpansion) {
  std::string doctype = "<!DOCTYPE rss [<!ENTITY a \"xxxxxxxxxx\">";
  std::string previous = "a";
  for (char name = 'b'; name <= 'j'; ++name) {
    std::string reference = "&" + previous + ";";
    doctype += std::string("<!ENTITY ") + name + " \"" + reference + reference + reference +
               reference + reference + reference + reference + reference + reference + reference +
               "\">";
    // Moved on only after the declaration is written, so each entity refers to its predecessor and
    // not to itself.
    previous = std::string(1, name);
  }
  doctype += "]>";
  EXPECT_THROW(source::decode_xml_feed("<?xml version=\"1.0\"?>" + doctype +
                                       "<rss><video><name>&j;</name></video></rss>"),
               common::Failure);
}

// Paging comes from the parent of the first video, and from the first <list> only if there are no
// videos. That parent must itself be a `list`: with <x> in between, or a capital L, there is no
// paging. Both `page` and `pagecount` must be present and consist of digits alone. "0007" reads as
// 7, but a space, sign, fraction, empty value or a number too large for 64 bits drops both
// members.
TEST(XmlFeedTest, PagingComesFromTheListHoldingTheVideosElseFromTheFirstList) {
  struct Case {
    const char* body;    // between <rss> and </rss>
    const char* paging;  // the members besides `list`, as JSON
  } cases[] = {
      {R"(<list page="2" pagecount="15" pagesize="3"><video/></list>)",
       R"({"page": 2, "pagecount": 15})"},
      {R"(<list page="0007" pagecount="7"><video/><video/></list>)",
       R"({"page": 7, "pagecount": 7})"},
      {R"(<list pagecount="15"><video/></list>)", "{}"},
      {R"(<list page="1"><video/></list>)", "{}"},
      {R"(<list page=" 1" pagecount="15"><video/></list>)", "{}"},
      {R"(<list page="1" pagecount="-15"><video/></list>)", "{}"},
      {R"(<list page="1" pagecount="1.5e1"><video/></list>)", "{}"},
      {R"(<list page="1" pagecount=""><video/></list>)", "{}"},
      {R"(<list page="1" pagecount="99999999999999999999"><video/></list>)", "{}"},
      {R"(<list page="1" pagecount="3"/><list><video/></list>)", "{}"},
      {R"(<list page="1" pagecount="3"></list>)", R"({"page": 1, "pagecount": 3})"},
      {R"(<list page="1" pagecount="3"><x><video/></x></list>)", "{}"},
      {R"(<List page="1" pagecount="3"><video/></List>)", "{}"},
      {R"(<list><video/></list><list page="2" pagecount="3"><video/></list>)", "{}"},
      {R"(<list page="1" pagecount="3"><video/></list><list page="2" pagecount="9"><video/></list>)",
       R"({"page": 1, "pagecount": 3})"},
  };
  for (const auto& c : cases) {
    Json decoded =
        source::decode_xml_feed(std::string(R"(<?xml version="1.0"?><rss>)") + c.body + "</rss>");
    // A copy, because `decoded` is still needed below with its `list`.
    Json paging = decoded;
    paging.erase("list");
    EXPECT_EQ(paging, Json::parse(c.paging)) << c.body;
    EXPECT_TRUE(decoded["list"].is_array()) << c.body;
  }
}

// Runs stored feed bodies through the same calls that follow a JSON answer.
TEST(XmlFeedTest, CapturedFeedsDecodeAndPageLikeJson) {
  Json list_page = source::decode_xml_feed(feed_fixture::read("provide_list_xml_pg1.body"));
  ASSERT_EQ(list_page["list"].size(), 20u);
  EXPECT_EQ(list_page["list"][0].dump(), Json::parse(R"({
      "vod_time": "2026-12-17 07:39:26", "vod_id": "1", "tid": "7", "vod_name": "星河奇缘",
      "type_name": "喜剧片", "dt": "m3u8", "vod_remarks": "更新至第4集"})")
                                             .dump());
  const Json* page = source::page_object(list_page);
  // The pointer is to the decoded object itself and not to a copy, so `list_page` must outlive it.
  ASSERT_EQ(page, &list_page);
  std::optional<source::NextPage> next = source::next_page(*page);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->number, 2);
  EXPECT_EQ(next->page_count, 3);

  Json full = source::decode_xml_feed(feed_fixture::read("provide_videolist_xml_pg2.body"));
  ASSERT_EQ(full["list"].size(), 3u);
  next = source::next_page(*source::page_object(full));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->number, 3);
  EXPECT_EQ(next->page_count, 15);

  // A reference into `full`, valid as long as that object is left unchanged.
  const Json& second = full["list"][1];
  EXPECT_EQ(second["vod_name"], "迷雾少年");
  EXPECT_EQ(second["vod_serial"], "4");
  // `state` is mapped to `vod_serial`, so no member may appear under a name made from the tag.
  EXPECT_FALSE(second.contains("vod_state"));
  EXPECT_EQ(second["vod_lang"], "国语");
  EXPECT_EQ(second["vod_play_from"], "m3u8$$$dplayer");
  // One block for each name in `vod_play_from`, in the same order and separated by `$$$`. Within a
  // block `#` separates the episodes and `$` the title from its URL.
  EXPECT_EQ(second["vod_play_url"],
            "第01集$https://example.test/v5/1.m3u8#第02集$https://example.test/v5/2.m3u8#"
            "第03集$https://example.test/v5/3.m3u8#第04集$https://example.test/v5/4.m3u8$$$"
            "第01集$https://example.test/v5/1.mp4#第02集$https://example.test/v5/2.mp4#"
            "第03集$https://example.test/v5/3.mp4#第04集$https://example.test/v5/4.mp4");
  // The site writes its stored text into CDATA as it is: it arrives unchanged.
  EXPECT_EQ(second["vod_content"], "<p>第5部影片的简介，含\"引号\"&amp;符号</p>");
}

}  // namespace
