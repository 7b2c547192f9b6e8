#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace source {

/// A feed text that is not a well-formed XML document, or one that declares
/// entities or an external document type; the message is the parser's (or
/// the refusal), with the line and column where it stopped.
class XmlFeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
/// Throws XmlFeedError when the repaired text is not a well-formed document.
common::Json decode_xml_feed(std::string_view text);

/// One `<ty id="…">name</ty>` of an XML feed's `class` element, as written.
struct XmlCategory {
  std::string id;
  std::string name;
};

/// The categories of an XML feed's `class` element, in document order; the
/// text is read as decode_xml_feed reads it, and throws as it does.
std::vector<XmlCategory> decode_xml_categories(std::string_view text);

}  // namespace source
