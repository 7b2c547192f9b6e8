#pragma once

#include <utility>

#include "common/json.h"
#include "process/item_validation.h"
#include "process/record.h"

namespace testing_support {

/// Calls `use` with `item` made the record of `kind` a feed page would give,
/// then puts the record's members, with the changes `use` made, back into
/// `item`; returns what `use` returns. Lets a test state the item and its
/// expected members as JSON.
template <typename Use>
decltype(auto) with_record(common::Json& item, process::ContentKind kind, Use&& use) {
  process::Record record(kind, std::move(item));
  struct PutBack {
    common::Json& item;
    process::Record& record;
    ~PutBack() { item = std::move(record.fields()); }
  } put_back{item, record};
  return std::forward<Use>(use)(record);
}

/// The same for a list of items (a JSON array), made the records of a page.
template <typename Use>
decltype(auto) with_records(common::Json& items, process::ContentKind kind, Use&& use) {
  process::Records records = process::records_of(kind, std::move(items));
  struct PutBack {
    common::Json& items;
    process::Records& records;
    ~PutBack() {
      items = common::Json::array();
      for (process::Record& record : records) items.push_back(std::move(record.fields()));
    }
  } put_back{items, records};
  return std::forward<Use>(use)(records);
}

/// Validation's verdict on `item` as a record of `kind`, with its changes
/// put back into `item`.
inline process::Verdict judged(common::Json& item, process::ContentKind kind,
                               const process::ValidationRules& rules) {
  return with_record(
      item, kind, [&rules](process::Record& record) { return process::judge_item(record, rules); });
}

/// `item` as the record of a video feed.
inline process::Record video(const common::Json& item) {
  return {process::ContentKind::kVod, item};
}

/// The records of `kind` of a JSON array of items.
inline process::Records records_of(common::Json items, process::ContentKind kind) {
  return process::records_of(kind, std::move(items));
}

}  // namespace testing_support
