#include "source/xml_feed.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/logger.h"
#include "common/text.h"

namespace source {

using common::Json;

namespace {

const std::string& member_name(const std::string& tag) {
  static const std::unordered_map<std::string, std::string> kMapping = {
      {"id", "vod_id"},           {"name", "vod_name"},       {"type", "type_name"},
      {"pic", "vod_pic"},         {"lang", "vod_lang"},       {"area", "vod_area"},
      {"year", "vod_year"},       {"state", "vod_state"},     {"note", "vod_remarks"},
      {"remarks", "vod_remarks"}, {"actor", "vod_actor"},     {"director", "vod_director"},
      {"des", "vod_content"},     {"content", "vod_content"}, {"last", "vod_time"},
  };
  auto it = kMapping.find(tag);
  return it == kMapping.end() ? tag : it->second;
}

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
  long item = -1;       // this element is a `video` below the root: its item
  long member_of = -1;  // this element is a direct child of that item's `video`
  bool play_list = false;
  long play_entry_of = -1;  // a flagged `dd` of that item's play list
  std::string flag;

  bool keeps_text() const { return member_of >= 0 || play_entry_of >= 0; }
};

struct Decoder {
  std::vector<Frame> stack;
  std::vector<ItemDraft> items;

  void start(const char* name, const char** attributes) {
    Frame frame;
    frame.name = name;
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
      if (frame.name == "video") {
        frame.item = static_cast<long>(items.size());
        items.emplace_back();
      }
    }
    stack.push_back(std::move(frame));
  }

  void end() {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    if (frame.member_of >= 0) {
      items[static_cast<std::size_t>(frame.member_of)].members[member_name(frame.name)] =
          frame.text;
    }
    if (frame.play_entry_of >= 0) {
      ItemDraft& draft = items[static_cast<std::size_t>(frame.play_entry_of)];
      draft.flags.push_back(std::move(frame.flag));
      draft.lists.push_back(std::move(frame.text));
    }
    if (frame.item >= 0) {
      ItemDraft& draft = items[static_cast<std::size_t>(frame.item)];
      if (draft.has_play_list) {
        draft.members["vod_play_from"] = common::join(draft.flags, "$$$");
        draft.members["vod_play_url"] = common::join(draft.lists, "$$$");
      }
    }
  }

  void characters(const char* data, int length) {
    if (stack.empty()) return;
    Frame& frame = stack.back();
    if (frame.text_open && frame.keeps_text())
      frame.text.append(data, static_cast<std::size_t>(length));
  }
};

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  static_cast<Decoder*>(user)->start(name, attributes);
}

void XMLCALL on_end(void* user, const XML_Char*) { static_cast<Decoder*>(user)->end(); }

void XMLCALL on_characters(void* user, const XML_Char* data, int length) {
  static_cast<Decoder*>(user)->characters(data, length);
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

constexpr std::size_t kChunk = std::size_t{1} << 20;

}  // namespace

std::string repair_ampersands(std::string_view text) {
  static constexpr std::string_view kReferences[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  std::size_t position = 0;
  while (true) {
    std::size_t amp = text.find('&', position);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(position, amp + 1 - position));
    std::string_view after = text.substr(amp + 1);
    bool reference = std::any_of(std::begin(kReferences), std::end(kReferences),
                                 [&](std::string_view name) { return after.starts_with(name); });
    if (!reference) out.append("amp;");
    position = amp + 1;
  }
  out.append(text.substr(position));
  return out;
}

Json decode_xml_feed(std::string_view text) {
  std::string repaired = repair_ampersands(text);
  // The text is already decoded: "UTF-8" here overrides whatever encoding
  // the declaration names.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
  if (!parser) throw XmlFeedError("out of memory");
  Decoder decoder;
  XML_SetUserData(parser.get(), &decoder);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_characters);

  std::string_view rest = repaired;
  do {
    std::string_view chunk = rest.substr(0, kChunk);
    rest.remove_prefix(chunk.size());
    if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()), rest.empty()) ==
        XML_STATUS_ERROR) {
      throw XmlFeedError(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + ": line " +
                         std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                         std::to_string(XML_GetCurrentColumnNumber(parser.get())));
    }
  } while (!rest.empty());

  Json list = Json::array();
  for (ItemDraft& draft : decoder.items) list.push_back(std::move(draft.members));
  common::log_debug("XML解析结果: " + std::to_string(list.size()) + " 条数据");
  Json result = Json::object();
  result["list"] = std::move(list);
  return result;
}

}  // namespace source
