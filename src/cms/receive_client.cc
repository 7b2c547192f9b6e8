#include "cms/receive_client.h"

namespace cms {

std::string receive_endpoint(const std::string& maccms_url) {
  return receive_endpoint(maccms_url, process::ContentKind::kVod);
}

std::string receive_endpoint(const std::string& maccms_url, process::ContentKind kind) {
  std::string endpoint = maccms_url;
  if (endpoint.empty() || endpoint.back() != '/') endpoint += '/';
  return endpoint + "api.php/receive/" + std::string(process::kind_name(kind));
}

net::Response send_post(net::Transport& transport, const ReceivePost& post) {
  net::Request request;
  request.method = "POST";
  request.url = post.endpoint;
  request.headers = {{"User-Agent", post.user_agent},
                     {"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = post.body;
  request.proxy = post.proxy;
  request.connect_timeout = post.timeout;
  request.read_timeout = post.timeout;
  request.follow_redirects = false;
  request.accept_compressed = false;
  request.max_body_bytes = net::kReplyBodyLimit;
  return net::HttpSession(transport).send(request);
}

}  // namespace cms
