/*
 * Supplies the wording of failed exchanges: a fixed phrase for each error kind, and masking of the
 * passwords held in a request's URLs.
 */
#include "net/error.h"

#include "common/text.h"
#include "common/url_password.h"
#include "net/message.h"

namespace net {

std::string_view kind_words(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kConnect:
      return "无法连接";
    case ErrorKind::kProxy:
      return "代理出错";
    case ErrorKind::kTls:
      return "TLS握手或证书校验失败";
    case ErrorKind::kBrokeAfterSend:
      return "连接中断";
    case ErrorKind::kReadTimeout:
      return "读取超时";
    case ErrorKind::kDeadline:
      return "请求超时";
    case ErrorKind::kTooManyRedirects:
      return "跳转次数过多";
    case ErrorKind::kRedirectRefused:
      return "拒绝跳转";
    case ErrorKind::kStatusRetriesUsed:
      return "重试次数用完";
    case ErrorKind::kBodyTooLarge:
      return "回复内容过大";
    case ErrorKind::kBadReply:  // told apart from other failures by the kind alone
    case ErrorKind::kOther:
      return "请求失败";
  }
  // Reached only by a value no case lists; having no default lets compilers warn about a kind left
  // out.
  return "";
}

std::string mask_request_secrets(std::string text, const Request& request) {
  // Masks each password wherever it occurs in the text, even outside a URL: with password "abc",
  // "login abc failed" becomes "login *** failed".
  for (const std::string* url : {&request.proxy, &request.url}) {
    std::string_view password = common::url_password(*url);
    if (!password.empty()) text = common::replace_all(text, password, "***");
  }
  return text;
}

}  // namespace net
