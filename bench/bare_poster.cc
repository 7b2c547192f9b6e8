// The least a client can do against the receive API, to set beside the
// collector: posts form bodies (one a line, as the demo site's
// --record-posts writes them) with plain libcurl from THREADS threads, each
// body once, and counts the replies. "kept" keeps one connection per thread,
// "fresh" opens a new connection for every post.
//
// usage: bare-poster URL BODIES THREADS kept|fresh
// Prints "posted N, code 1: A, other replies: B, failed: C"; exit status 1
// when an exchange failed.
#include <curl/curl.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Tally {
  std::atomic<long> code_one{0};
  std::atomic<long> other{0};
  std::atomic<long> failed{0};
};

std::size_t keep_reply(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void post_share(const std::string& url, const std::vector<std::string>& bodies,
                std::atomic<std::size_t>& next, bool fresh, Tally& tally) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    tally.failed += 1;
    return;
  }
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  headers = curl_slist_append(headers, "Expect:");
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "bare-poster");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_reply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  if (fresh) {
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  }
  for (std::size_t i = next++; i < bodies.size(); i = next++) {
    reply.clear();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodies[i].size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bodies[i].data());
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      tally.failed += 1;
    } else if (reply.find("\"code\":1,") != std::string::npos) {
      tally.code_one += 1;
    } else {
      tally.other += 1;
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 0;
  std::string_view mode = argc == 5 ? argv[4] : "";
  std::string_view count = argc == 5 ? argv[3] : "";
  auto [end, rc] = std::from_chars(count.data(), count.data() + count.size(), threads);
  if (rc != std::errc() || end != count.data() + count.size() || threads < 1 ||
      (mode != "kept" && mode != "fresh")) {
    std::fputs("usage: bare-poster URL BODIES THREADS kept|fresh\n", stderr);
    return 2;
  }
  std::vector<std::string> bodies;
  std::ifstream file(argv[2], std::ios::binary);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) bodies.push_back(std::move(line));
  }
  if (!file.eof()) {
    std::fprintf(stderr, "bare-poster: cannot read %s\n", argv[2]);
    return 2;
  }

  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::string url = argv[1];
  std::atomic<std::size_t> next{0};
  Tally tally;
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back(post_share, std::cref(url), std::cref(bodies), std::ref(next),
                         mode == "fresh", std::ref(tally));
  }
  for (auto& worker : workers) worker.join();
  curl_global_cleanup();

  std::printf("posted %zu, code 1: %ld, other replies: %ld, failed: %ld\n", bodies.size(),
              tally.code_one.load(), tally.other.load(), tally.failed.load());
  return tally.failed > 0 ? 1 : 0;
}
