#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/json.h"

namespace source {

/// A feed text that is not a well-formed XML document; the message is the
/// parser's, with the line and column where it stopped.
class XmlFeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Feeds write bare "&" in play URLs: every "&" that does not start one of
/// the five predefined entity references becomes "&amp;", CDATA sections
/// and attribute values included.
std::string repair_ampersands(std::string_view text);

/// Decodes an XML feed into {"list": [video items]}. The text is already
/// UTF-8, whatever its declaration names, and the declaration must open it.
/// Every `video` element below the root becomes an item, in document order.
/// Throws XmlFeedError when the repaired text is not a well-formed document.
common::Json decode_xml_feed(std::string_view text);

}  // namespace source
