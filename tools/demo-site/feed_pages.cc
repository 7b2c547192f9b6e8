/*
 * Turns one page of a feed into response text, as JSON or XML. Both forms first ask window() which
 * records the page covers and then fetch just those from the feed, so a generated feed makes no
 * more records than one page needs. The request chooses between whole and shortened records. The
 * text helpers read fields leniently, giving empty text for an absent one, and escape them or wrap
 * them in CDATA before they reach the XML.
 */
#include "feed_pages.h"

#include <algorithm>

namespace demo {

namespace {

struct Window {
  long page, page_size, page_count, total;
  std::size_t first, last;  // records [first, last)
};

// Page numbers below 1 count as page 1, and a requested size of 0 or less falls back to the feed's
// own. With 45 records at 20 a page, page_count is (45 + 19) / 20 = 3; page 3 covers [40, 45), and
// page 4 starts at min(45, 60) = 45, so it is empty. An empty feed still reports one page.
Window window(const Feed& feed, const PageRequest& request) {
  Window w{};
  w.page = std::max(1L, request.page);
  w.page_size = request.page_size > 0 ? request.page_size : feed.page_size;
  w.total = static_cast<long>(feed.size());
  w.page_count = std::max(1L, (w.total + w.page_size - 1) / w.page_size);
  auto start = static_cast<std::size_t>(std::min(w.total, (w.page - 1) * w.page_size));
  w.first = start;
  w.last = std::min(feed.size(), start + static_cast<std::size_t>(w.page_size));
  return w;
}

// Strings come back without quotes, while other values use their JSON form: the number 7 gives 7,
// and null gives the text null.
std::string text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string member_text(const Json& record, const char* key) {
  auto it = record.find(key);
  return it == record.end() ? "" : text(*it);
}

std::string escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string cdata(const std::string& value) {
  std::string out = "<![CDATA[";
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A CDATA section ends at the first ]]>, so that sequence is split over two sections: a]]>b
    // becomes a]]]]><![CDATA[>b inside the outer pair, which a parser joins back to a]]>b.
    if (value.compare(i, 3, "]]>") == 0) {
      out += "]]]]><![CDATA[>";
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out + "]]>";
}

// Empty parts are kept, so positions still match between two lists split alike; an empty value
// gives one empty part.
std::vector<std::string> split(const std::string& value, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto end = value.find(separator); end != std::string::npos;
       end = value.find(separator, start)) {
    parts.push_back(value.substr(start, end - start));
    start = end + separator.size();
  }
  parts.push_back(value.substr(start));
  return parts;
}

Json summary(const Json& record) {
  Json out = Json::object();
  for (const char* key : {"vod_id", "vod_name", "type_id", "type_name", "vod_en", "vod_time",
                          "vod_remarks", "vod_play_from"}) {
    // Absent fields are left out rather than sent as null.
    if (record.contains(key)) out[key] = record[key];
  }
  return out;
}

// A v10 site keeps every module's categories in one table: the JSON
// `class` of its video feed lists them all without their module, the XML
// one only the video categories (module 1).
bool is_video_category(const Json& category) { return category.value("type_mid", 1) == 1; }

Json without_module(const Json& classes) {
  Json out = Json::array();
  // The loop copies each category, so erasing type_mid leaves the feed's own list intact.
  for (Json category : classes) {
    category.erase("type_mid");
    out.push_back(std::move(category));
  }
  return out;
}

std::string json_page(const Feed& feed, const PageRequest& request) {
  Window w = window(feed, request);
  Json list = Json::array();
  for (std::size_t i = w.first; i < w.last; ++i) {
    list.push_back(request.whole_records ? feed.record(i) : summary(feed.record(i)));
  }
  Json page = {{"code", 1},
               {"msg", "数据列表"},
               {"page", w.page},
               {"pagecount", w.page_count},
               {"limit", w.page_size},
               {"total", w.total},
               {"list", list},
               {"class", without_module(feed.classes)}};
  return page.dump(-1, ' ', false);
}

void xml_video(const Json& record, bool whole, std::string& out) {
  auto element = [&](const char* name, const std::string& value) {
    out += std::string("<") + name + ">" + value + "</" + name + ">";
  };
  out += "<video>";
  element("last", escaped(member_text(record, "vod_time")));
  element("id", escaped(member_text(record, "vod_id")));
  element("tid", escaped(member_text(record, "type_id")));
  element("name", cdata(member_text(record, "vod_name")));
  element("type", escaped(member_text(record, "type_name")));
  if (!whole) {
    // Group names are separated by $$$ in the record but by commas here: a$$$b becomes a,b.
    std::vector<std::string> sources = split(member_text(record, "vod_play_from"), "$$$");
    std::string joined;
    for (const auto& source : sources) joined += (joined.empty() ? "" : ",") + source;
    element("dt", escaped(joined));
    element("note", cdata(member_text(record, "vod_remarks")));
    out += "</video>";
    return;
  }
  element("pic", escaped(member_text(record, "vod_pic")));
  element("lang", escaped(member_text(record, "vod_lang")));
  element("area", escaped(member_text(record, "vod_area")));
  element("year", escaped(member_text(record, "vod_year")));
  element("state", escaped(member_text(record, "vod_serial")));
  element("note", cdata(member_text(record, "vod_remarks")));
  element("actor", cdata(member_text(record, "vod_actor")));
  element("director", cdata(member_text(record, "vod_director")));
  std::vector<std::string> sources = split(member_text(record, "vod_play_from"), "$$$");
  std::vector<std::string> lists = split(member_text(record, "vod_play_url"), "$$$");
  out += "<dl>";
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Names and play lists pair up by position; a group without a list gets an empty one, and
    // lists beyond the last name are left out.
    out += "<dd flag=\"" + escaped(sources[i]) + "\">" + cdata(i < lists.size() ? lists[i] : "") +
           "</dd>";
  }
  out += "</dl>";
  element("des", cdata(member_text(record, "vod_content")));
  out += "</video>";
}

std::string xml_page(const Feed& feed, const PageRequest& request) {
  Window w = window(feed, request);
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"5.1\">";
  out += "<list page=\"" + std::to_string(w.page) + "\" pagecount=\"" +
         std::to_string(w.page_count) + "\" pagesize=\"" + std::to_string(w.page_size) +
         "\" recordcount=\"" + std::to_string(w.total) + "\">";
  for (std::size_t i = w.first; i < w.last; ++i)
    xml_video(feed.record(i), request.whole_records, out);
  out += "</list><class>";
  for (const auto& category : feed.classes) {
    if (!is_video_category(category)) continue;
    out += "<ty id=\"" + escaped(member_text(category, "type_id")) + "\">" +
           escaped(member_text(category, "type_name")) + "</ty>";
  }
  return out + "</class></rss>";
}

}  // namespace

std::string render_page(const Feed& feed, const PageRequest& request) {
  return request.xml ? xml_page(feed, request) : json_page(feed, request);
}

}  // namespace demo
