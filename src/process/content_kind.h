#pragma once

#include <optional>
#include <string_view>

namespace process {

/// What a source's records are: each kind of content a MacCMS v10 site
/// receives, with its own feed and its own receive API.
enum class ContentKind { kVod, kArt, kManga, kActor, kRole };

/// The kind named `name` in a source entry ("vod", "art", "manga", "actor",
/// "role"); nullopt for any other text.
std::optional<ContentKind> content_kind_named(std::string_view name);

/// The kind's name as a source entry writes it and the site's API paths use it.
std::string_view kind_name(ContentKind kind);

/// The record field holding the record's name: `vod_name`, `art_name`, ...
std::string_view name_field(ContentKind kind);

/// Whether the kind's records belong to a category (roles belong to a video).
bool has_categories(ContentKind kind);

}  // namespace process
