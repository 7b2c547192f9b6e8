#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "net/message.h"

namespace cms {

/// Hides the receive password in texts that reach a log or the operator's
/// output. A site may echo what it received (an error page listing the
/// request, a message quoting it), so the password is looked for as
/// configured and in the escaped and encoded forms it was sent in.
class SecretMask {
 public:
  /// `pass` is the receive password as sent (its form text).
  SecretMask(const std::string& pass, bool double_encode);

  std::string operator()(std::string_view text) const;
  /// The reply with the password hidden in its body and its error's
  /// message, before anything quotes (and cuts) them: a password run across
  /// the cut of a quote would leave its start in clear.
  net::Response operator()(net::Response reply) const;

 private:
  std::vector<std::string> forms_;  // longest first
};

}  // namespace cms
