#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "process/record.h"

namespace cms {

/// The fields of one receive-API post, in the order they are sent.
using Form = std::vector<std::pair<std::string, std::string>>;

/// The text a value takes in the form. See the definition for each kind.
std::string form_text(const common::Json& value);

/// `vod_tag` and then `vod_class`, each (when set) cut at every "," into
/// trimmed pieces, empty pieces kept, joined with "、". Throws
/// common::Failure when either is set but is not text.
std::string joined_tags(const process::Record& record);

/// Whether `name` is one of the 23 fields that every post carries.
bool is_base_field(std::string_view name);

/// The standard MacCMS video fields sent after the 23 when the item has them:
/// descriptive texts and numbers, then the play and download groups. Never
/// the site's own counters and settings (hits, points, level, lock, ...).
const std::vector<std::string>& default_extra_fields();

/// The extra fields a configuration asks for: the text entries of its
/// `extra_fields` list ([] sends the 23 only); the default list when the key
/// is missing or not a list.
std::vector<std::string> configured_extra_fields(const common::Json& config);

/// The video form: the 23 fields for `record`, then each of `extra_fields`
/// (in that order) that the record has, written like the 23; names of the
/// 23 are not sent a second time. `title` is its posted title, `pass` the
/// receive password as sent and `type_id` the final type id.
Form build_form(const process::Record& record, const common::Json& title, const std::string& pass,
                std::int64_t type_id, const std::vector<std::string>& extra_fields);

}  // namespace cms
