#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cms/item_form.h"
#include "common/json.h"
#include "process/content_kind.h"

namespace cms {

/// The form of a record of `kind`: build_form for a video; for the other
/// kinds every field the site stores for the kind, under the receive API's
/// names (manga chapters as `manga_play_from` / `manga_play_url`), apart
/// from the ones the site manages itself (id-derived and computed columns,
/// status, lock, level, points, counters, templates, passwords, links to
/// the source site's ids). Such a field is sent when the record has it with
/// a value other than null or ""; the ones the site's insert needs present
/// are always sent. `title` is the record's posted name, `type_id` the
/// final type id (not sent for roles, which belong to a video instead).
/// `extra_fields` apply to videos only.
Form build_content_form(process::ContentKind kind, const common::Json& record,
                        const common::Json& title, const std::string& pass, std::int64_t type_id,
                        const std::vector<std::string>& extra_fields);

/// Why the site would refuse the post of a record of `kind` with the final
/// `type_id`, in the site's own words where it has them; nullopt when it may
/// be posted. Videos and the name field are checked by validation instead.
std::optional<std::string> refusal_before_post(process::ContentKind kind,
                                               const common::Json& record, std::int64_t type_id);

}  // namespace cms
