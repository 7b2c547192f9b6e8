#pragma once

#include <string>

#include "common/json.h"
#include "net/http.h"
#include "process/content_kind.h"

namespace cms {

/// The receive API of records of `kind` under a site's base URL:
/// `maccms_url`, "/" unless it ends with one, then "api.php/receive/" and the
/// kind's name ("vod", "art", ...).
std::string receive_endpoint(const std::string& maccms_url, process::ContentKind kind);

/// One post of a form body to the receive API.
struct ReceivePost {
  std::string endpoint;
  std::string body;        // encoded form
  std::string user_agent;  // a browser identity
  std::string proxy;       // empty: direct
  double timeout = 30;     // for connecting and for each wait for data
};

/// Sends the post over `transport`, outside any shared session and without
/// retries: a record is never posted twice by the transport. A redirect is
/// not followed (it would turn the post into a GET and lose the form); its
/// status is the reply. The post asks for no compression (the site would
/// spend more on compressing its short reply than the transfer saves), and
/// a reply longer than net::kReplyBodyLimit fails the request.
net::Response send_post(net::Transport& transport, const ReceivePost& post);

/// The request send_post sends for `post`; made once, it can be sent again
/// as it is (a retry) through the overload below.
net::Request receive_request(ReceivePost post);
net::Response send_post(net::Transport& transport, const net::Request& request);

}  // namespace cms
