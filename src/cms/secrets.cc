#include "cms/secrets.h"

#include <algorithm>

#include "cms/form_encoding.h"
#include "common/text.h"

namespace cms {

namespace {

constexpr std::string_view kHidden = "******";

}  // namespace

SecretMask::SecretMask(const std::string& pass, bool double_encode) {
  const std::string& key = pass;
  if (key.empty()) return;
  std::string sent = double_encode ? escape_for_second_decoding(key) : key;
  // As configured, as escaped for the second decoding, and either of them
  // form-encoded once (a site may echo what it received at any stage).
  forms_ = {key, sent, form_encode(sent), form_encode(key)};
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

}  // namespace cms
