#include "source/xml_feed.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/logger.h"
#include "common/text.h"
#include "common/values.h"

namespace source {

using common::Json;

namespace {

// The parser's reason in the operator's words; rarer ones keep the parser's text.
std::string parser_reason(XML_Error code) {
  switch (code) {
    case XML_ERROR_SYNTAX:
      return "语法错误";
    case XML_ERROR_NO_ELEMENTS:
      return "没有任何元素";
    case XML_ERROR_INVALID_TOKEN:
      return "无效的标记";
    case XML_ERROR_UNCLOSED_TOKEN:
      return "标记没有结束";
    case XML_ERROR_PARTIAL_CHAR:
      return "字符不完整";
    case XML_ERROR_TAG_MISMATCH:
      return "开始标签与结束标签不匹配";
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
      return "属性重复";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
      return "根元素之后还有内容";
    case XML_ERROR_UNDEFINED_ENTITY:
      return "未定义的实体";
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      return "CDATA段没有结束";
    case XML_ERROR_MISPLACED_XML_PI:
      return "XML声明不在文本开头";
    case XML_ERROR_XML_DECL:
      return "XML声明有误";
    case XML_ERROR_INVALID_ARGUMENT:
      return "无效的参数";
    default:
      return std::string("XML解析器报告: ") + XML_ErrorString(code);
  }
}

// A name outside the table is returned as it came. The reference then points to the argument
// itself, so it must not outlive `tag`.
const std::string& member_name(const std::string& tag) {
  static const std::unordered_map<std::string, std::string> kMapping = {
      {"id", "vod_id"},           {"name", "vod_name"},       {"type", "type_name"},
      {"pic", "vod_pic"},         {"lang", "vod_lang"},       {"area", "vod_area"},
      {"year", "vod_year"},       {"state", "vod_serial"},    {"note", "vod_remarks"},
      {"remarks", "vod_remarks"}, {"actor", "vod_actor"},     {"director", "vod_director"},
      {"des", "vod_content"},     {"content", "vod_content"}, {"last", "vod_time"},
  };
  auto it = kMapping.find(tag);
  return it == kMapping.end() ? tag : it->second;
}

// The `page` or `pagecount` attribute of a `list` element: a text of digits.
std::optional<std::int64_t> paging_number(const char* text) {
  std::string_view digits = text;
  // Signs and spaces are refused here whatever text_to_integer would accept: "+3" and " 3" are no
  // numbers. The empty text needs its own test because all_of is true for an empty range.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return common::text_to_integer(digits);
}

struct Paging {
  std::int64_t page;
  std::int64_t page_count;
};

// One record while its `video` is open. `flags` and `lists` grow in step, one entry each per
// flagged `dd`, so equal positions belong together.
struct ItemDraft {
  Json members = Json::object();
  bool has_play_list = false;  // the first `dl` child was seen
  std::vector<std::string> flags;
  std::vector<std::string> lists;
};

// One open element. Only the text before an element's first child counts,
// and only for direct children of a `video` and the flagged `dd` of its play list.
struct Frame {
  std::string name;
  bool text_open = true;
  std::string text;
  // Items are referred to by index, not by pointer, because the vector may move its elements as it
  // grows; -1 means none.
  long item = -1;       // this element is a `video` below the root: its item
  long member_of = -1;  // this element is a direct child of that item's `video`
  bool play_list = false;
  long play_entry_of = -1;  // a flagged `dd` of that item's play list
  std::string flag;
  std::optional<Paging> paging;  // a `list` element with both paging attributes
  bool category = false;         // a `ty` of the `class` element
  std::string category_id;

  bool keeps_text() const { return member_of >= 0 || play_entry_of >= 0 || category; }
};

struct Decoder {
  XML_Parser parser = nullptr;
  std::vector<Frame> stack;
  std::vector<ItemDraft> items;
  std::optional<Paging> paging;             // of the `list` that holds the first item
  bool has_list = false;                    // a `list` element was seen
  std::optional<Paging> first_list_paging;  // of the first `list` element
  std::vector<XmlCategory> categories;
  std::string refusal;  // why the parser was stopped

  void start(const char* name, const char** attributes) {
    Frame frame;
    frame.name = name;
    if (frame.name == "list") {
      frame.paging = list_paging(attributes);
      if (!has_list) first_list_paging = frame.paging;
      has_list = true;
    }
    if (!stack.empty()) {
      Frame& parent = stack.back();
      parent.text_open = false;
      if (parent.item >= 0) {
        frame.member_of = parent.item;
        ItemDraft& draft = items[static_cast<std::size_t>(parent.item)];
        if (frame.name == "dl" && !draft.has_play_list) {
          draft.has_play_list = true;
          frame.play_list = true;
        }
      }
      if (parent.play_list && frame.name == "dd") {
        for (const char** attribute = attributes; *attribute; attribute += 2) {
          if (std::strcmp(attribute[0], "flag") == 0) frame.flag = attribute[1];
        }
        if (!frame.flag.empty()) frame.play_entry_of = parent.member_of;
      }
      if (parent.name == "class" && frame.name == "ty") {
        frame.category = true;
        for (const char** attribute = attributes; *attribute; attribute += 2) {
          if (std::strcmp(attribute[0], "id") == 0) frame.category_id = attribute[1];
        }
      }
      if (frame.name == "video") {
        frame.item = static_cast<long>(items.size());
        items.emplace_back();
        if (items.size() == 1 && parent.name == "list") paging = parent.paging;
      }
    }
    stack.push_back(std::move(frame));
  }

  // Closes the innermost element and stores what its frame has gathered. Expat reports an end only
  // for an element it has started, so the stack is not empty here.
  void end() {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    if (frame.member_of >= 0) {
      // A repeated child replaces the earlier value, also when two names share a member: `note`
      // followed by `remarks` leaves the text of `remarks`.
      items[static_cast<std::size_t>(frame.member_of)].members[member_name(frame.name)] =
          frame.text;
    }
    if (frame.play_entry_of >= 0) {
      ItemDraft& draft = items[static_cast<std::size_t>(frame.play_entry_of)];
      draft.flags.push_back(std::move(frame.flag));
      draft.lists.push_back(std::move(frame.text));
    }
    if (frame.category) {
      categories.push_back({std::move(frame.category_id), std::move(frame.text)});
    }
    if (frame.item >= 0) {
      ItemDraft& draft = items[static_cast<std::size_t>(frame.item)];
      // Joined only when the `video` closes, as the entries are complete by then. Flags m1 and m2
      // with texts a and b give "m1$$$m2" and "a$$$b", paired by position. A `video` without a
      // `dl` gets neither member.
      if (draft.has_play_list) {
        draft.members["vod_play_from"] = common::join(draft.flags, "$$$");
        draft.members["vod_play_url"] = common::join(draft.lists, "$$$");
      }
    }
  }

  void characters(const char* data, int length) {
    if (stack.empty()) return;
    Frame& frame = stack.back();
    // Expat may deliver one text in several pieces, for example around a reference or at a chunk's
    // end, so the pieces are appended. `data` has no terminating zero; only `length` bounds it.
    if (frame.text_open && frame.keeps_text())
      frame.text.append(data, static_cast<std::size_t>(length));
  }

  void refuse(const char* reason) {
    // The reason is kept because Expat itself would only report an aborted parse; parse_into
    // prefers this text when it builds the failure.
    refusal = reason;
    XML_StopParser(parser, XML_FALSE);
  }

  static std::optional<Paging> list_paging(const char** attributes) {
    std::optional<std::int64_t> page;
    std::optional<std::int64_t> page_count;
    for (const char** attribute = attributes; *attribute; attribute += 2) {
      if (std::strcmp(attribute[0], "page") == 0) page = paging_number(attribute[1]);
      if (std::strcmp(attribute[0], "pagecount") == 0) page_count = paging_number(attribute[1]);
    }
    // One usable number is not enough: page="2" without a `pagecount` of digits counts as no
    // paging.
    if (!page || !page_count) return std::nullopt;
    return Paging{*page, *page_count};
  }
};

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  static_cast<Decoder*>(user)->start(name, attributes);
}

void XMLCALL on_end(void* user, const XML_Char*) { static_cast<Decoder*>(user)->end(); }

void XMLCALL on_characters(void* user, const XML_Char* data, int length) {
  static_cast<Decoder*>(user)->characters(data, length);
}

// A feed has no use for a document type's entities, and an external one
// would make the parser read files or the network: both end the parse.
void XMLCALL on_doctype(void* user, const XML_Char*, const XML_Char* system_id, const XML_Char*,
                        int) {
  // A document type without an external identifier is let through; if it declares an entity,
  // on_entity_declaration ends the parse.
  if (system_id) static_cast<Decoder*>(user)->refuse("不接受外部文档类型");
}

void XMLCALL on_entity_declaration(void* user, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
  static_cast<Decoder*>(user)->refuse("不接受实体声明");
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// XML_Parse takes the length as an int, so the text is handed over in pieces of 1 MiB, which fit
// whatever the total size.
constexpr std::size_t kChunk = std::size_t{1} << 20;

bool is_xml_character(std::uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

int digit_value(char c, std::uint32_t base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#39;" or "#x27;": a character reference to a character XML allows.
bool starts_character_reference(std::string_view after) {
  if (!after.starts_with('#')) return false;
  after.remove_prefix(1);
  std::uint32_t base = 10;
  // Only a small x opens the hexadecimal form in XML; "#X27;" fails below because X is no decimal
  // digit.
  if (after.starts_with('x')) {
    base = 16;
    after.remove_prefix(1);
  }
  std::uint32_t code = 0;
  std::size_t digits = 0;
  for (char c : after) {
    // A reference to a character XML forbids, such as `&#0;`, counts as none: its ampersand gets
    // escaped and it survives as text instead of failing the parse.
    if (c == ';') return digits > 0 && is_xml_character(code);
    int digit = digit_value(c, base);
    if (digit < 0) return false;
    code = code * base + static_cast<std::uint32_t>(digit);
    // Checked after each digit, so the code is at most 0x10FFFF before the next multiplication and
    // cannot overflow 32 bits, however many digits follow.
    if (code > 0x10FFFF) return false;
    ++digits;
  }
  return false;
}

// The text after a "&" begins a reference the parser resolves itself.
bool starts_reference(std::string_view after) {
  // Only the names XML itself defines. `&nbsp;` is not among them, so it becomes `&amp;nbsp;` and
  // reaches the record as the text `&nbsp;` instead of failing as an undefined entity.
  static constexpr std::string_view kPredefined[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  return starts_character_reference(after) ||
         std::any_of(std::begin(kPredefined), std::end(kPredefined),
                     [&](std::string_view name) { return after.starts_with(name); });
}

// The length of the CDATA section or comment that `text` begins with (up to
// the end of the text when it is not closed); 0 for any other text. Their
// "&" is plain character data for the parser.
std::size_t verbatim_length(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
      {"<![CDATA[", "]]>"}, {"<!--", "-->"}};
  for (const auto& [open, close] : kSections) {
    if (!text.starts_with(open)) continue;
    std::size_t end = text.find(close, open.size());
    return end == std::string_view::npos ? text.size() : end + close.size();
  }
  return 0;
}

}  // namespace

// Escapes each bare ampersand and copies everything else: `a&b&amp;c` becomes `a&amp;b&amp;c`.
// Repairing a repaired text changes nothing, since each remaining "&" outside the verbatim
// sections then starts a reference.
std::string repair_ampersands(std::string_view text) {
  std::string out;
  // The extra 32nd is room for inserted text; a feed with more bare ampersands just makes the
  // string grow.
  out.reserve(text.size() + text.size() / 32);
  std::size_t position = 0;
  while (true) {
    // The search also stops at "<" because a CDATA section or comment can begin there. The "<" of
    // an ordinary tag is copied alone, so ampersands in attribute values, such as those of URLs,
    // are repaired too.
    std::size_t next = text.find_first_of("&<", position);
    if (next == std::string_view::npos) break;
    out.append(text.substr(position, next - position));
    std::string_view rest = text.substr(next);
    if (std::size_t verbatim = verbatim_length(rest)) {
      out.append(rest.substr(0, verbatim));
      position = next + verbatim;
      continue;
    }
    out += rest.front();
    if (rest.front() == '&' && !starts_reference(rest.substr(1))) out.append("amp;");
    position = next + 1;
  }
  out.append(text.substr(position));
  return out;
}

namespace {

// Fills `decoder` from the text or throws with the place and reason. The place refers to the
// repaired text: each ampersand escaped earlier on the line moves the column 4 further right than
// in the feed.
void parse_into(std::string_view text, Decoder& decoder) {
  std::string repaired = repair_ampersands(text);
  // The text is already decoded: "UTF-8" here overrides whatever encoding
  // the declaration names.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
  // Expat returns null when it cannot allocate the parser.
  if (!parser) throw std::bad_alloc();
  decoder.parser = parser.get();
  XML_SetUserData(parser.get(), &decoder);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_characters);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
  XML_SetEntityDeclHandler(parser.get(), on_entity_declaration);

  std::string_view rest = repaired;
  // The body runs at least once, so an empty text still reaches Expat as a final, empty chunk and
  // fails for having no element.
  do {
    std::string_view chunk = rest.substr(0, kChunk);
    // Shortened before the call, so that rest.empty() flags the last chunk as final: 2.5 MiB take
    // three calls and only the third is final. Expat reports unclosed elements only on that flag.
    rest.remove_prefix(chunk.size());
    if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()), rest.empty()) ==
        XML_STATUS_ERROR) {
      std::string reason =
          decoder.refusal.empty() ? parser_reason(XML_GetErrorCode(parser.get())) : decoder.refusal;
      throw common::Failure(
          common::FailureKind::kSyntax,
          "第 " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + " 行第 " +
              std::to_string(XML_GetCurrentColumnNumber(parser.get())) + " 列: " + reason);
    }
  } while (!rest.empty());
}

}  // namespace

namespace {

Json feed_of(Decoder& decoder) {
  Json list = Json::array();
  for (ItemDraft& draft : decoder.items) list.push_back(std::move(draft.members));
  common::log_debug("XML解析结果: " + std::to_string(list.size()) + " 条数据");
  Json result = Json::object();
  // A document with neither items nor a `list` element has no list to
  // report; an empty `list` (a window without records) is an empty one,
  // paged by its own attributes.
  if (list.empty() && !decoder.has_list) return result;
  std::optional<Paging> paging = list.empty() ? decoder.first_list_paging : decoder.paging;
  result["list"] = std::move(list);
  if (paging) {
    result["page"] = paging->page;
    result["pagecount"] = paging->page_count;
  }
  return result;
}

}  // namespace

Json decode_xml_feed(std::string_view text) {
  Decoder decoder;
  parse_into(text, decoder);
  return feed_of(decoder);
}

XmlFeedWithClasses decode_xml_feed_with_classes(std::string_view text) {
  Decoder decoder;
  parse_into(text, decoder);
  // The feed is built before the categories are moved out; both come from the same single parse.
  Json feed = feed_of(decoder);
  return {std::move(feed), std::move(decoder.categories)};
}

}  // namespace source
