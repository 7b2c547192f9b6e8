#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace source {

/// One category of a site's class list.
struct FeedCategory {
  std::int64_t id = 0;
  std::int64_t parent = 0;  // 0: top level, or not known (an XML list has no parents)
  std::string name;
};

/// The class list of one `ac=list` reply.
struct ClassListPage {
  std::vector<FeedCategory> categories;
  /// How many records of the reply's own page (the feed's first) each
  /// category name holds.
  std::map<std::string, std::int64_t> records_by_name;
  /// Entries that say they belong to another module than videos
  /// (`type_mid` other than 1), left out of `categories`.
  std::vector<std::string> other_modules;
};

/// A reply that holds no usable class list; the message says why, for the
/// operator.
class ClassListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The URL of a feed's class list: `feed_url` with `ac=list` (and `at=xml`
/// when `xml`), without its page, format, ids and hour window parameters.
std::string class_list_url(std::string_view feed_url, bool xml);

/// Reads an `ac=list` reply: JSON whose `class` (also under `data`) lists
/// {type_id, type_pid, type_name} objects, or XML whose `class` element
/// lists `<ty id="…">name</ty>`. An entry whose `type_mid` is not 1 (a
/// list saved from the site's database) belongs to another module. Throws ClassListError for the
/// body `closed` (the site's feed is off), a body that is neither, no `class`, a `class` that is
/// not a list, an entry without `type_id` or `type_name`.
ClassListPage decode_class_list(std::string_view body);

/// The video categories of a site. The JSON list of a MacCMS v10 video feed
/// also holds the categories of the site's other modules (articles, manga,
/// actors) without saying so, while its XML list holds the video ones only:
/// the entries of `json` whose id `xml` lists too. The names left out are
/// added to `other_modules`.
std::vector<FeedCategory> video_categories(const std::vector<FeedCategory>& json,
                                           const std::vector<FeedCategory>& xml,
                                           std::vector<std::string>& other_modules);

}  // namespace source
