#include "cms/receive_client.h"

namespace cms {

std::string receive_endpoint(const std::string& maccms_url, process::ContentKind kind) {
  std::string endpoint = maccms_url;
  if (endpoint.empty() || endpoint.back() != '/') endpoint += '/';
  return endpoint + "api.php/receive/" + std::string(process::describe(kind).name);
}

// Taken by value so that a caller done with its post can move the body in; send_post passes a
// const post and therefore copies it.
net::Request receive_request(ReceivePost post) {
  net::Request request;
  request.method = "POST";
  request.url = std::move(post.endpoint);
  request.headers.reserve(2);
  request.headers.emplace_back("User-Agent", std::move(post.user_agent));
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = std::move(post.body);
  request.proxy = std::move(post.proxy);
  request.connect_timeout = post.timeout;
  request.read_timeout = post.timeout;
  request.follow_redirects = false;
  request.accept_compressed = false;
  request.max_body_bytes = net::kReplyBodyLimit;
  return request;
}

net::Response send_post(net::Transport& transport, const ReceivePost& post) {
  return send_post(transport, receive_request(post));
}

net::Response send_post(net::Transport& transport, const net::Request& request) {
  return net::HttpSession(transport).send(request);
}

}  // namespace cms
