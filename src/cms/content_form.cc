#include "cms/content_form.h"

#include <string_view>

#include "common/text.h"
#include "common/values.h"

namespace cms {

using common::Json;
using process::ContentKind;

namespace {

// One posted field: its name at the receive API, the record field it comes
// from, and whether the site's insert needs it present even when empty.
struct Field {
  std::string_view name;
  std::string_view source;
  bool always = false;
};

// In the order MacCMS's own collection posts them.
constexpr Field kArtFields[] = {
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
constexpr Field kMangaChapterFrom = {"manga_play_from", "manga_chapter_from", true};
constexpr Field kMangaFields[] = {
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

constexpr Field kActorFields[] = {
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
constexpr Field kRoleFields[] = {
    {"role_actor", "role_actor", true},     {"role_remarks", "role_remarks"},
    {"role_pic", "role_pic", true},         {"role_sort", "role_sort"},
    {"role_content", "role_content", true}, {"douban_id", "douban_id"},
    {"vod_name", "vod_name", true},
};

template <std::size_t N>
std::vector<Field> listed(const Field (&fields)[N]) {
  return {std::begin(fields), std::end(fields)};
}

std::vector<Field> fields_of(ContentKind kind) {
  switch (kind) {
    case ContentKind::kArt:
      return listed(kArtFields);
    case ContentKind::kManga:
      return listed(kMangaFields);
    case ContentKind::kActor:
      return listed(kActorFields);
    case ContentKind::kRole:
      return listed(kRoleFields);
    case ContentKind::kVod:
      break;
  }
  return {};
}

const Json& member(const Json& record, std::string_view key) {
  return common::member_or_null(record, key);
}

// Null and "" are what a feed gives for a value it does not have.
bool has_value(const Json& value) {
  return !value.is_null() && !(value.is_string() && value.get_ref<const std::string&>().empty());
}

bool blank(const Json& value) {
  return !common::is_set(value) ||
         (value.is_string() && common::trim_view(value.get_ref<const std::string&>()).empty());
}

// The field's value under the feed's name, else under the receive API's
// (a record may come from a feed that already uses those).
const Json& value_of(const Json& record, const Field& field) {
  const Json& feed = member(record, field.source);
  return has_value(feed) || field.source == field.name ? feed : member(record, field.name);
}

}  // namespace

Form build_content_form(ContentKind kind, const Json& record, const Json& title,
                        const std::string& pass, std::int64_t type_id,
                        const std::vector<std::string>& extra_fields) {
  if (kind == ContentKind::kVod) return build_form(record, title, pass, type_id, extra_fields);
  const std::string prefix(process::kind_name(kind));
  Form form;
  form.emplace_back("pass", pass);
  if (const Json& id = member(record, prefix + "_id"); has_value(id)) {
    form.emplace_back(prefix + "_id", form_text(id));
  }
  if (process::has_categories(kind)) {
    form.emplace_back("type_id", std::to_string(type_id));
    if (const Json& type_name = member(record, "type_name"); has_value(type_name)) {
      form.emplace_back("type_name", form_text(type_name));
    }
  }
  form.emplace_back(std::string(process::name_field(kind)), form_text(title));
  for (const Field& field : fields_of(kind)) {
    const Json& value = value_of(record, field);
    if (field.always || has_value(value)) form.emplace_back(field.name, form_text(value));
  }
  return form;
}

std::optional<std::string> refusal_before_post(ContentKind kind, const Json& record,
                                               std::int64_t type_id) {
  if (process::has_categories(kind) && kind != ContentKind::kVod && type_id == 0 &&
      blank(member(record, "type_name"))) {
    return "分类名称和分类ID至少填写一项";
  }
  switch (kind) {
    case ContentKind::kManga:
      if (blank(value_of(record, kMangaChapterFrom))) {
        return "缺少章节(manga_chapter_from)";
      }
      break;
    case ContentKind::kActor:
      if (blank(member(record, "actor_sex"))) return "性别必须";
      break;
    case ContentKind::kRole:
      if (blank(member(record, "role_actor"))) return "演员名必须";
      if (blank(member(record, "vod_name"))) {
        // The site looks a video up by a Douban id other than 0 but still
        // needs the name.
        bool douban_id = common::to_integer(member(record, "douban_id")).value_or(0) != 0;
        return douban_id ? "数据不完整role_name,role_actor,vod_name必须"
                         : "关联数据名vod_name或豆瓣编号douban_id至少填写一项";
      }
      break;
    case ContentKind::kVod:
    case ContentKind::kArt:
      break;
  }
  return std::nullopt;
}

}  // namespace cms
