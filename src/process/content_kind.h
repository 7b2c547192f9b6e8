#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace process {

/// What a source's records are: each kind of content a MacCMS v10 site
/// receives, with its own feed and its own receive API.
enum class ContentKind { kVod, kArt, kManga, kActor, kRole };

/// The kind of a source entry without `kind`, and of the site's main API.
inline constexpr ContentKind kDefaultKind = ContentKind::kVod;

/// One field of a kind's form: its name at the receive API, the record field
/// it comes from, and whether the site's insert needs it present even when
/// the record has no value for it.
struct FormField {
  std::string_view name;
  std::string_view source;
  bool always = false;
};

/// A field a record must carry before its post, and the site's reason when
/// it does not. `when_douban_id` replaces the reason for a record whose
/// `douban_id` is other than 0 (a role's video is found by either).
struct RequiredField {
  FormField field;
  std::string_view refusal;
  std::string_view when_douban_id = {};
};

/// Everything the program knows of one kind. Adding a kind is a value of
/// ContentKind and its entry in the table behind describe().
struct KindDescriptor {
  ContentKind kind;
  /// As a source entry writes it and the site's API paths use it.
  std::string_view name;
  /// The record field holding the record's name: `vod_name`, `art_name`, ...
  std::string_view name_field;
  /// The field a source's remark is appended to.
  std::string_view remarks_field;
  /// Whether its records belong to a category (roles belong to a video).
  bool has_categories = true;
  /// Whether validation refuses a record without category information or
  /// play links and applies the play-source settings to it; the other kinds'
  /// needs (`required`) are checked before their post instead, with the
  /// site's own reasons.
  bool checked_in_validation = false;
  /// Whether the form is the video form (cms::build_form: the 23 fields and
  /// the configured extra fields) rather than `form_fields`.
  bool video_form = false;
  /// After its id, category and name: the fields the site stores for the
  /// kind, in the order MacCMS's own collection posts them, apart from the
  /// ones the site manages itself.
  std::span<const FormField> form_fields = {};
  /// What a record must carry before its post, checked in this order.
  std::span<const RequiredField> required = {};
  /// The record fields of its play groups (a manga's chapter groups): the
  /// groups' codes ("$$$" between them) and their links. Empty for a kind
  /// without any.
  std::string_view play_from = {};
  std::string_view play_url = {};
  /// Whether the site may answer the post of a stored record with code 1 and
  /// a `msg` naming neither an insert, an update nor no change (the name and
  /// a space; an added manga chapter group: an empty `msg`): such a reply
  /// then counts the record updated.
  bool plain_success_is_update = true;
  /// The round of a run its sources are read in: a round begins once every
  /// page of the one before it is posted (a role links to a video the site
  /// must have already).
  int run_round = 0;
  /// Whether its feed takes `pagesize` (MacCMS's provide API: up to 100 for
  /// videos and manga; the other kinds' pages keep the site's own size).
  bool takes_page_size = false;
};

/// How many rounds a run has (every kind's `run_round` is below it).
inline constexpr int kRunRounds = 2;

/// The descriptor of `kind`.
const KindDescriptor& describe(ContentKind kind);

/// The kind named `name` in a source entry ("vod", "art", "manga", "actor",
/// "role"); nullopt for any other text.
std::optional<ContentKind> content_kind_named(std::string_view name);

/// Every kind's name in order, `separator` between them.
std::string kind_names(std::string_view separator);

/// What follows a source's name where it is listed: "" for the default kind,
/// else the kind's name in brackets (" (art)").
std::string kind_note(ContentKind kind);

}  // namespace process
