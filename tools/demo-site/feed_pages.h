#pragma once

#include <string>

#include "catalog.h"

namespace demo {

/// What a request to a feed asks for, from its query: `ac` (list: summary
/// records; videolist or detail: whole records with play lists), `pg`,
/// `pagesize` and `at` (xml).
struct PageRequest {
  bool whole_records = false;
  long page = 1;
  long page_size = 0;  // 0: the feed's own
  bool xml = false;
};

/// One page of a feed in the form a MacCMS v10 site serves: JSON with page,
/// pagecount, limit, total, list and class, or the XML of `at=xml`. A page
/// past the end is empty, not the last one.
std::string render_page(const Feed& feed, const PageRequest& request);

}  // namespace demo
