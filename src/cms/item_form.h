#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace cms {

/// The fields of one receive-API post, in the order they are sent.
using Form = std::vector<std::pair<std::string, std::string>>;

/// The title an item is posted under: `vod_name` when set; else the value of
/// `title` when the item has that key, whatever it holds; else
/// "未知标题_{position}" (`position` counts from 1).
common::Json posted_title(const common::Json& item, std::size_t position);

/// The text a value takes in the form. See the definition for each kind.
std::string form_text(const common::Json& value);

/// `vod_tag` and then `vod_class`, each (when set) cut at every "," into
/// trimmed pieces, empty pieces kept, joined with "、". Throws
/// common::Failure when either is set but is not text.
std::string joined_tags(const common::Json& item);

/// The 23 fields for `item`. `title` is its posted title, `api_key` the
/// configured receive password and `type_id` the final type id.
Form build_form(const common::Json& item, const common::Json& title, const common::Json& api_key,
                std::int64_t type_id);

}  // namespace cms
