#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "process/content_kind.h"

namespace process {

/// One record of a feed page, made where the page's list is decoded and
/// carried as it is to the form: the kind of its source, named access to the
/// members the program reasons about, and every member as it came, so that
/// the ones only passed on reach the form unchanged. A feed may give an item
/// that is not an object: it is kept as it came too, reads as a record
/// without members, and validation refuses it.
///
/// Moving a record moves its members; nothing here copies them.
class Record {
 public:
  Record(ContentKind kind, common::Json fields) noexcept
      : kind_(&describe(kind)), fields_(std::move(fields)) {}

  const KindDescriptor& kind() const { return *kind_; }

  /// Every member as the feed gave it, with the changes validation and
  /// preparation made.
  const common::Json& fields() const { return fields_; }
  common::Json& fields() { return fields_; }

  /// The member `key`; null when it is missing or the record is no object.
  const common::Json& member(std::string_view key) const;
  /// The same, with `fallback` for a missing member; `fallback` must outlive
  /// the result.
  const common::Json& member(std::string_view key, const common::Json& fallback) const;
  const common::Json& member(std::string_view key, const common::Json&& fallback) const = delete;

  /// The kind's name field (`vod_name`, `art_name`, ...).
  const common::Json& name() const { return member(kind_->name_field); }
  /// Its name when set, else the value of `title`, else the empty text. Any
  /// JSON kind may come back; callers decide what a title that is not text
  /// means.
  const common::Json& title() const;
  /// The name it is posted under: its name when set; else the value of
  /// `title` when it has that key, whatever it holds; else
  /// "未知标题_{position}" (`position` counts from 1).
  common::Json posted_title(std::size_t position) const;
  /// Writes `title` into its name field, and into `title` when it has that key.
  void rename(const std::string& title);

  /// Its `type_name`; null when missing.
  const common::Json& type_name() const { return member("type_name"); }
  /// Its `type_id`; 0 when missing, as the site reads a post without one.
  const common::Json& type_id() const;
  void set_type_id(std::int64_t id) { fields_["type_id"] = id; }

  /// Its remarks: the kind's remarks field when set, else the member
  /// `remark` (null when it has neither).
  const common::Json& remarks() const;
  /// Writes `remarks` into the kind's remarks field, and into `remark` when
  /// it has that key.
  void set_remarks(const std::string& remarks);

  /// The kind's play fields (process::KindDescriptor::play_from, play_url).
  const common::Json& play_from() const { return member(kind_->play_from); }
  const common::Json& play_url() const { return member(kind_->play_url); }

 private:
  const KindDescriptor* kind_;
  common::Json fields_;
};

/// A page's records, in the feed's order.
using Records = std::vector<Record>;

/// The records of a page of `kind` whose decoded list is `items` (an
/// array), each item moved into its record.
Records records_of(ContentKind kind, common::Json&& items);

}  // namespace process
