/*
 * Keeps the names of each content kind in one table, which content_kind_named searches by text and
 * the other lookups index by kind.
 */
#include "process/content_kind.h"

#include <array>

namespace process {

namespace {

struct KindNames {
  ContentKind kind;
  std::string_view name;
  std::string_view name_field;
};

constexpr std::array<KindNames, 5> kKinds = {{
    {ContentKind::kVod, "vod", "vod_name"},
    {ContentKind::kArt, "art", "art_name"},
    {ContentKind::kManga, "manga", "manga_name"},
    {ContentKind::kActor, "actor", "actor_name"},
    {ContentKind::kRole, "role", "role_name"},
}};

// The enumerator's value is the row number, so the table must follow the enum's order: kManga is 2
// and takes the third row.
const KindNames& names_of(ContentKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::optional<ContentKind> content_kind_named(std::string_view name) {
  for (const auto& kind : kKinds) {
    if (kind.name == name) return kind.kind;
  }
  return std::nullopt;
}

std::string_view kind_name(ContentKind kind) { return names_of(kind).name; }

std::string_view name_field(ContentKind kind) { return names_of(kind).name_field; }

bool has_categories(ContentKind kind) { return kind != ContentKind::kRole; }

}  // namespace process
