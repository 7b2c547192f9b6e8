#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace source {

/// Feeds write bare "&" in play URLs: every "&" that starts neither one of
/// the five predefined entity references nor a character reference ("&#39;",
/// "&#x27;") becomes "&amp;", so an unknown name such as "&nbsp;" stays
/// literal text. CDATA sections and comments are left as they are: their
/// "&" is already plain text.
std::string repair_ampersands(std::string_view text);

/// Decodes an XML feed into {"list": [video items]}. The text is already
/// UTF-8, whatever its declaration names, and the declaration must open it.
/// Every `video` element below the root becomes an item, in document order.
/// When the `list` element holding the first item has `page` and `pagecount`
/// attributes of digits, the object also has `page` and `pagecount`, as
/// integers, so that the feed's pages are followed like a JSON feed's.
/// Without items, `list` is empty and paged by the first `list` element
/// (MacCMS's answer for a window without records), and a document without
/// any `list` element gives an object without `list`.
/// Throws common::Failure of kind kSyntax when the repaired text is not a
/// well-formed document or declares entities or an external document type,
/// naming the line and column where the reading stopped.
common::Json decode_xml_feed(std::string_view text);

/// One `<ty id="…">name</ty>` of an XML feed's `class` element, as written.
struct XmlCategory {
  std::string id;
  std::string name;
};

/// An XML feed read once for both its items and its `class` element.
struct XmlFeedWithClasses {
  common::Json feed;                    // as decode_xml_feed gives it
  std::vector<XmlCategory> categories;  // in document order
};

/// Reads the text as decode_xml_feed does, and throws as it does.
XmlFeedWithClasses decode_xml_feed_with_classes(std::string_view text);

}  // namespace source
