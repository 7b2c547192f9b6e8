#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cms/item_form.h"
#include "common/json.h"
#include "process/record.h"

namespace cms {

/// The form of `record`: build_form for a kind with the video form; for the
/// other kinds its id, category and name, then its kind's form fields
/// (process::KindDescriptor::form_fields) under the receive API's names
/// (manga chapters as `manga_play_from` / `manga_play_url`). The site
/// manages the rest itself (id-derived and computed columns, status, lock,
/// level, points, counters, templates, passwords, links to the source
/// site's ids). Such a field is sent when the record has it with a value
/// other than null or ""; the ones the site's insert needs present are
/// always sent. `title` is the record's posted name, `type_id` the final
/// type id (not sent for a kind without categories: roles belong to a video
/// instead). `extra_fields` apply to the video form only.
Form build_content_form(const process::Record& record, const common::Json& title,
                        const std::string& pass, std::int64_t type_id,
                        const std::vector<std::string>& extra_fields);

/// Why the site would refuse the post of `record` with the final `type_id`,
/// in the site's own words where it has them (its kind's required fields);
/// nullopt when it may be posted. The kinds checked in validation, and the
/// name field, are checked there instead.
std::optional<std::string> refusal_before_post(const process::Record& record, std::int64_t type_id);

}  // namespace cms
