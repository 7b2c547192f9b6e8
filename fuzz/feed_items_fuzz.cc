// A feed page body, as a source site sends it: decoded as XML or JSON, its
// item list found, its class applied, its first item described and its next
// page worked out, exactly the steps a fetched page goes through.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/failure.h"
#include "fuzz_support.h"
#include "source/feed_decoding.h"
#include "source/feed_fetch.h"
#include "source/pagination.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<common::Json> decoded = source::decode_feed_text(fuzz_support::as_text(data, size));
  if (!decoded) return 0;
  // A common::Failure fails the page, as documented; anything else escapes.
  try {
    source::FoundList found = source::find_list(*decoded);
    source::apply_class(*decoded, found);
    if (found.items && !found.items->empty()) source::describe_first_item(*found.items);
    if (const common::Json* page = source::page_object(*decoded)) {
      if (std::optional<source::NextPage> next = source::next_page(*page)) {
        source::next_page_url("https://feed.invalid/api.php/provide/vod/?ac=list&pg=1",
                              next->number);
      }
    }
  } catch (const common::Failure&) {
  }
  return 0;
}
