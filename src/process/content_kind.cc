/*
 * Holds a constant table of content kinds and answers lookups in it by kind and by name. The field
 * tables pair the name a value is posted under with the name the feed gives it, and the
 * descriptors bring them together with the required fields and their messages. describe uses the
 * kind's numeric value as an index, so kKinds must follow the enumeration's order, which a
 * compile-time check enforces. The reference it returns stays valid for the whole program.
 */
#include "process/content_kind.h"

#include <array>

namespace process {

namespace {

// In the order MacCMS's own collection posts them.
constexpr FormField kArtFields[] = {
    {"art_sub", "art_sub"},
    {"art_from", "art_from"},
    {"art_author", "art_author"},
    {"art_tag", "art_tag"},
    {"art_class", "art_class"},
    {"art_pic", "art_pic"},
    {"art_pic_thumb", "art_pic_thumb"},
    {"art_pic_slide", "art_pic_slide"},
    {"art_pic_screenshot", "art_pic_screenshot"},
    {"art_blurb", "art_blurb"},
    {"art_remarks", "art_remarks"},
    {"art_title", "art_title"},
    {"art_note", "art_note"},
    {"art_content", "art_content"},
};

// The feed names the chapters `manga_chapter_*`; posted under those names
// the site's insert fails.
constexpr FormField kMangaChapterFrom = {"manga_play_from", "manga_chapter_from", true};
// The first name is posted, the second read from the feed. They differ only in the last two
// entries: the feed's manga_chapter_url goes out as manga_play_url. kMangaChapterFrom is a
// constant of its own, which kMangaRequired uses as well.
constexpr FormField kMangaFields[] = {
    {"manga_sub", "manga_sub"},
    {"manga_from", "manga_from"},
    {"manga_author", "manga_author"},
    {"manga_tag", "manga_tag"},
    {"manga_class", "manga_class"},
    {"manga_pic", "manga_pic"},
    {"manga_pic_thumb", "manga_pic_thumb"},
    {"manga_pic_slide", "manga_pic_slide"},
    {"manga_pic_screenshot", "manga_pic_screenshot"},
    {"manga_blurb", "manga_blurb"},
    {"manga_remarks", "manga_remarks"},
    {"manga_serial", "manga_serial"},
    {"manga_total", "manga_total"},
    {"manga_age_rating", "manga_age_rating"},
    {"manga_orientation", "manga_orientation"},
    {"manga_copyright_info", "manga_copyright_info"},
    {"manga_content", "manga_content"},
    kMangaChapterFrom,
    {"manga_play_url", "manga_chapter_url", true},
};

// actor_name is not in this list; the descriptor gives it as name_field.
constexpr FormField kActorFields[] = {
    {"actor_alias", "actor_alias"},
    {"actor_sex", "actor_sex", true},
    {"actor_pic", "actor_pic", true},
    {"actor_blurb", "actor_blurb"},
    {"actor_remarks", "actor_remarks"},
    {"actor_area", "actor_area"},
    {"actor_height", "actor_height"},
    {"actor_weight", "actor_weight"},
    {"actor_birthday", "actor_birthday"},
    {"actor_birtharea", "actor_birtharea"},
    {"actor_blood", "actor_blood"},
    {"actor_starsign", "actor_starsign"},
    {"actor_school", "actor_school"},
    {"actor_works", "actor_works"},
    {"actor_tag", "actor_tag"},
    {"actor_class", "actor_class"},
    {"actor_content", "actor_content", true},
};

// `vod_name` (or a `douban_id`) finds the video on the site; the site sets
// `role_rid` to that video's own id.
constexpr FormField kRoleFields[] = {
    {"role_actor", "role_actor", true},     {"role_remarks", "role_remarks"},
    {"role_pic", "role_pic", true},         {"role_sort", "role_sort"},
    {"role_content", "role_content", true}, {"douban_id", "douban_id"},
    {"vod_name", "vod_name", true},
};

constexpr RequiredField kMangaRequired[] = {{kMangaChapterFrom, "缺少章节(manga_chapter_from)"}};
// This pair is written out again rather than shared with kActorFields, so a change of the field's
// name must be made in both tables.
constexpr RequiredField kActorRequired[] = {{{"actor_sex", "actor_sex"}, "性别必须"}};
// The site looks a video up by a Douban id other than 0 but still needs the
// name.
constexpr RequiredField kRoleRequired[] = {
    {{"role_actor", "role_actor"}, "演员名必须"},
    {{"vod_name", "vod_name"},
     "关联数据名vod_name或豆瓣编号douban_id至少填写一项",
     "数据不完整role_name,role_actor,vod_name必须"},
};

// Each entry must stand at the position of its enumerator's value. Members left out keep
// KindDescriptor's defaults, and those given must follow its declaration order. For manga,
// play_from and play_url hold the feed's names manga_chapter_*, not the posted manga_play_*.
constexpr std::array<KindDescriptor, 5> kKinds = {{
    {.kind = ContentKind::kVod,
     .name = "vod",
     .name_field = "vod_name",
     .remarks_field = "vod_remarks",
     .checked_in_validation = true,
     .video_form = true,
     .play_from = "vod_play_from",
     .play_url = "vod_play_url",
     .plain_success_is_update = false,
     .takes_page_size = true},
    {.kind = ContentKind::kArt,
     .name = "art",
     .name_field = "art_name",
     .remarks_field = "art_remarks",
     .form_fields = kArtFields},
    {.kind = ContentKind::kManga,
     .name = "manga",
     .name_field = "manga_name",
     .remarks_field = "manga_remarks",
     .form_fields = kMangaFields,
     .required = kMangaRequired,
     .play_from = "manga_chapter_from",
     .play_url = "manga_chapter_url",
     .takes_page_size = true},
    {.kind = ContentKind::kActor,
     .name = "actor",
     .name_field = "actor_name",
     .remarks_field = "actor_remarks",
     .form_fields = kActorFields,
     .required = kActorRequired},
    {.kind = ContentKind::kRole,
     .name = "role",
     .name_field = "role_name",
     .remarks_field = "role_remarks",
     .has_categories = false,
     .form_fields = kRoleFields,
     .required = kRoleRequired,
     .run_round = 1},
}};

// Evaluated by the compiler: swapping the art and manga entries would stop the build, since index
// 1 would then hold kManga.
static_assert([] {
  for (std::size_t index = 0; index < kKinds.size(); ++index) {
    if (static_cast<std::size_t>(kKinds[index].kind) != index) return false;
    // Role's run_round of 1 needs kRunRounds to be at least 2.
    if (kKinds[index].run_round < 0 || kKinds[index].run_round >= kRunRounds) return false;
  }
  return true;
}());

}  // namespace

// The value serves directly as the index, so a new enumerator needs its entry in kKinds before it
// is passed here.
const KindDescriptor& describe(ContentKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

std::optional<ContentKind> content_kind_named(std::string_view name) {
  for (const auto& kind : kKinds) {
    if (kind.name == name) return kind.kind;
  }
  return std::nullopt;
}

std::string kind_names(std::string_view separator) {
  std::string names;
  for (const auto& kind : kKinds) {
    // The separator goes before every name but the first, so ", " gives "vod, art, manga, actor,
    // role".
    if (!names.empty()) names += separator;
    names += kind.name;
  }
  return names;
}

std::string kind_note(ContentKind kind) {
  if (kind == kDefaultKind) return "";
  // The leading space lets a caller append the note straight to a text.
  return " (" + std::string(describe(kind).name) + ")";
}

}  // namespace process
