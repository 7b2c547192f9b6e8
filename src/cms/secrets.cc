#include "cms/secrets.h"

#include <algorithm>

#include "cms/form_encoding.h"
#include "common/json.h"
#include "common/text.h"

namespace cms {

namespace {

constexpr std::string_view kHidden = "******";

}  // namespace

SecretMask::SecretMask(const std::string& pass, bool double_encode) {
  const std::string& key = pass;
  if (key.empty()) return;
  std::string sent = double_encode ? escape_for_second_decoding(key) : key;
  // As configured and as escaped for the second decoding, each of them as a
  // site may echo it at any stage: form-encoded once or twice, HTML-escaped
  // (either spelling of the apostrophe) and in a JSON string, with and
  // without "\/".
  for (const std::string& given : {key, sent}) {
    std::string in_json =
        common::Json(given).dump(-1, ' ', false, common::Json::error_handler_t::replace);
    in_json = in_json.substr(1, in_json.size() - 2);
    forms_.insert(forms_.end(), {given, form_encode(given), form_encode(form_encode(given)),
                                 common::html_escaped(given), common::html_escaped(given, "&#39;"),
                                 in_json, common::replace_all(in_json, "/", "\\/")});
  }
  std::sort(forms_.begin(), forms_.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  forms_.erase(std::unique(forms_.begin(), forms_.end()), forms_.end());
}

std::string SecretMask::operator()(std::string_view text) const {
  std::string out(text);
  // Most lines hold no secret: only a line that does is copied again.
  for (const auto& form : forms_) {
    if (out.find(form) != std::string::npos) out = common::replace_all(out, form, kHidden);
  }
  return out;
}

net::Response SecretMask::operator()(net::Response reply) const {
  reply.body = (*this)(reply.body);
  if (reply.error) reply.error->message = (*this)(reply.error->message);
  return reply;
}

}  // namespace cms
