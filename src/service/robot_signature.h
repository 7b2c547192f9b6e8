#pragma once

#include <string>
#include <string_view>

namespace service {

/// base64 (the standard alphabet, padded) of HMAC-SHA256 of `message` under
/// `key`, as 钉钉's and 飞书's robots check a signed message. Keys of any
/// length are taken.
std::string hmac_sha256_base64(std::string_view key, std::string_view message);

/// 钉钉's 加签 for `timestamp_ms`: the value of its `sign` query parameter
/// before URL encoding.
std::string dingtalk_sign(std::string_view secret, long long timestamp_ms);

/// 飞书's signature for `timestamp_seconds`: the `sign` member of its body.
std::string feishu_sign(std::string_view secret, long long timestamp_seconds);

}  // namespace service
