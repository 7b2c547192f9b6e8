#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace process {

/// The member `key` of `object`, or `fallback` (null when not given) when it
/// is missing or `object` is not an object. Unlike common::member_or this
/// copies nothing, so `fallback` must outlive the result: temporaries are refused.
const common::Json& member(const common::Json& object, std::string_view key);
const common::Json& member(const common::Json& object, std::string_view key,
                           const common::Json& fallback);
const common::Json& member(const common::Json& object, std::string_view key,
                           const common::Json&& fallback) = delete;

/// Throws common::Failure unless `item` is a JSON object.
void require_object(const common::Json& item);

/// The text held by `value`; throws common::Failure naming `what` (the
/// operator's name of the value, such as "分类名称") when it is not text.
const std::string& require_text(const common::Json& value, std::string_view what);

/// The message of require_text's failure for `value`.
std::string not_text_failure(const common::Json& value, std::string_view what);

}  // namespace process
