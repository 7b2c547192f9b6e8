// A stand-in MacCMS v10 site on 127.0.0.1 for trying the collector: sample
// collection feeds and a receive API that stores records in memory.
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "catalog.h"
#include "kind_routes.h"
#include "options.h"
#include "post_log.h"
#include "receive_api.h"
#include "routes.h"
#include "site_server.h"

namespace {

// The generated feed's records are made from this feed's.
constexpr const char* kPatternFeed = "site-a";

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = demo::parse_options(argc, argv, error);
  if (!options) {
    bool help = error == demo::kUsage;
    (help ? std::cout : std::cerr) << error;
    return help ? 0 : 2;
  }

  std::map<std::string, demo::Feed> feeds;
  demo::Feed own_feed;
  std::set<std::string> players;
  std::unique_ptr<demo::PostLog> post_log;
  std::unique_ptr<demo::PostLog> request_log;
  try {
    feeds = demo::load_feeds(options->data_dir);
    own_feed.classes = demo::load_site_classes(options->data_dir);
    players = demo::load_players(options->data_dir);
    if (options->generate > 0) {
      auto patterns = feeds.find(kPatternFeed);
      if (patterns == feeds.end()) {
        throw std::runtime_error(std::string("--generate needs the feed ") + kPatternFeed);
      }
      feeds["load"] = demo::generated_feed(patterns->second, options->generate);
    }
    if (!options->record_posts.empty()) {
      post_log = std::make_unique<demo::PostLog>(options->record_posts);
    }
    if (!options->record_requests.empty()) {
      request_log = std::make_unique<demo::PostLog>(options->record_requests);
    }
  } catch (const std::exception& failure) {
    std::cerr << "demo-site: " << failure.what() << "\n";
    return 1;
  }
  demo::ReceiveApi receive({options->pass, options->data_replies, demo::type_ids(own_feed.classes),
                            players, options->utf8_table});

  // The server's threads inherit this mask, so only sigwait below sees the signals.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // The other modules' records are kept apart from the videos.
  std::map<std::string, demo::KindReceiveApi> kind_receivers;
  for (const char* kind : {"art", "manga", "actor", "role"}) {
    kind_receivers.try_emplace(kind, kind, options->pass, [&receive](const std::string& name) {
      return receive.has_record(name);
    });
  }

  demo::SiteServer server;
  std::unique_ptr<demo::PostStall> stall;
  if (options->stall_posts_ms > 0) {
    stall = std::make_unique<demo::PostStall>(std::chrono::milliseconds(options->stall_posts_ms));
  }
  demo::OutstandingPosts outstanding;
  demo::add_routes(server, feeds, own_feed, receive,
                   {post_log.get(), std::chrono::milliseconds(options->post_delay_ms), stall.get(),
                    &outstanding},
                   std::chrono::milliseconds(options->page_delay_ms));
  if (request_log) {
    server.set_logger(
        [log = request_log.get()](const httplib::Request& request, const httplib::Response&) {
          log->append(request.method + " " + request.target);
        });
  }
  demo::add_kind_routes(server, kind_receivers, post_log.get());
  int port = server.bind_local(options->port);
  if (port <= 0) {
    std::cerr << "demo-site: cannot listen on 127.0.0.1:" << options->port << "\n";
    return 1;
  }
  std::thread listener([&server] { server.listen_after_bind(); });
  // A stop that comes before the server runs would be lost and leave the
  // listener waiting for ever, so the address is told only once it runs.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::cout << "listening on http://127.0.0.1:" << port << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  server.stop();
  listener.join();
  return 0;
}
