/*
 * Binds the site's paths to the feeds and the video receive API. A feed request becomes a
 * PageRequest, is rendered and goes out through send_as_site. A post is logged, decoded, counted
 * as outstanding, delayed or stalled if so configured, handled by ReceiveApi and then answered.
 * The handlers keep references and pointers to the feeds, the receive API and the objects in
 * `posts`, so these must live as long as requests are served.
 */
#include "routes.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "feed_pages.h"
#include "post_body.h"
#include "site_decoding.h"

namespace demo {

namespace {

// Both feeds and replies go out as the real site sends them.
constexpr const char* kSiteType = "text/html; charset=utf-8";

long number_param(const httplib::Request& request, const char* name, long fallback) {
  if (!request.has_param(name)) return fallback;
  const std::string value = request.get_param_value(name);
  char* end = nullptr;
  long number = std::strtol(value.c_str(), &end, 10);
  // The whole text must be a number: "2x" stops at the x and gives the fallback, as does an empty
  // value. Negative numbers pass through.
  return end && *end == '\0' && !value.empty() ? number : fallback;
}

// Sent uncompressed whatever the client accepts, as the v10 site sends
// them: the library compresses a body it holds, not one given by length.
void send_as_site(httplib::Response& response, std::string body) {
  if (body.empty()) {
    // A provider of length 0 would stream without a length and never end.
    response.set_content("", kSiteType);
    return;
  }
  // The library calls the provider after the handler has returned, so the lambda shares ownership
  // of the text instead of pointing at a local.
  auto sent = std::make_shared<const std::string>(std::move(body));
  response.set_content_provider(
      sent->size(), kSiteType,
      [sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(sent->data() + offset, length);
      });
}

PageRequest page_request(const httplib::Request& request) {
  std::string action = request.get_param_value("ac");
  PageRequest page;
  page.whole_records = action == "videolist" || action == "detail";
  page.page = number_param(request, "pg", 1);
  page.page_size = number_param(request, "pagesize", 0);
  page.xml = request.get_param_value("at") == "xml";
  return page;
}

}  // namespace

void add_routes(httplib::Server& server, const std::map<std::string, Feed>& feeds,
                const Feed& own_feed, ReceiveApi& receive, PostHandling posts,
                std::chrono::milliseconds page_delay) {
  server.Get(R"(/([A-Za-z0-9_-]+)/api\.php/provide/(?:vod|art|manga|actor|role)/?)",
             [&feeds, page_delay](const httplib::Request& request, httplib::Response& response) {
               // The delay comes before the lookup, so a 404 takes as long as a page. The site's
               // own feed below has no delay.
               if (page_delay.count() > 0) std::this_thread::sleep_for(page_delay);
               auto feed = feeds.find(request.matches[1]);
               if (feed == feeds.end()) {
                 response.status = 404;
                 response.set_content("no such feed", "text/plain; charset=utf-8");
                 return;
               }
               send_as_site(response, render_page(feed->second, page_request(request)));
             });
  server.Get(R"(/api\.php/provide/vod/?)",
             [&own_feed](const httplib::Request& request, httplib::Response& response) {
               send_as_site(response, render_page(own_feed, page_request(request)));
             });

  server.Post("/api.php/receive/vod",
              [&receive, posts](const httplib::Request&, httplib::Response& response,
                                const httplib::ContentReader& read) {
                std::string body = read_post_body(read);
                // The raw body is logged before any check, so refused posts are in the log too.
                if (posts.post_log) posts.post_log->append(body);
                std::map<std::string, std::string> fields = received_fields(body);
                // A post without a password field counts as having no record: it is not tracked,
                // and the stall reports it as such.
                std::string name = fields.count("pass") ? fields["vod_name"] : "";
                // Starts before the delay and the stall, so the time spent in them counts as
                // outstanding.
                std::optional<OutstandingPosts::Post> outstanding;
                if (posts.outstanding && !name.empty())
                  outstanding.emplace(*posts.outstanding, name);
                if (posts.post_delay.count() > 0) std::this_thread::sleep_for(posts.post_delay);
                std::unique_ptr<PostStall::Held> held;
                if (posts.stall) held = posts.stall->hold(name);
                std::function<void()> before_insert;
                // Capturing `held` by reference works because the callback is called only inside
                // receive, while `held` is still set.
                if (held) before_insert = [&held] { held->looked_up(); };
                Json answer = receive.receive(fields, before_insert);
                // The order matters: held.reset() may wait for the other held posts, and this one,
                // already handled, must not count as outstanding meanwhile. Left to the end of the
                // scope, the two would end the other way round.
                outstanding.reset();
                held.reset();
                // A null answer stands for a refused row and goes out as an empty body. The dump
                // is compact and leaves Chinese text unescaped.
                send_as_site(response, answer.is_null() ? "" : answer.dump(-1, ' ', false));
              });

  server.Get("/demo/records", [&receive](const httplib::Request&, httplib::Response& response) {
    response.set_content(receive.records().dump(-1, ' ', false), "application/json; charset=utf-8");
  });
  // The path exists only when posts are being counted; otherwise there is nothing to report.
  if (posts.outstanding) {
    server.Get("/demo/outstanding", [outstanding = posts.outstanding](const httplib::Request&,
                                                                      httplib::Response& response) {
      response.set_content(outstanding->most_at_once().dump(-1, ' ', false),
                           "application/json; charset=utf-8");
    });
  }
}

}  // namespace demo
