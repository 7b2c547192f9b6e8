/*
 * Runs two downloads that both stream through `on_piece`: the package goes straight into a file,
 * the signature into a string of limited size. Each callback notes in a local variable why it
 * stopped, and that variable is looked at before the response. This order lets a failed write or
 * an oversized signature be reported as itself and not as a broken transfer.
 */
#include "service/package_download.h"

#include <fcntl.h>

#include <optional>

#include "service/file_io.h"
#include "service/maker_reply.h"

namespace service {

namespace {

// A signature file holds four short lines; anything much larger is not one.
constexpr std::size_t kSignatureLimit = 64 * 1024;

}  // namespace

void download_package(net::HttpSession& session, const std::string& url,
                      const std::filesystem::path& path) {
  // O_EXCL makes the call fail when the path already exists, so an existing file is not
  // overwritten; 0600 keeps the new one to its owner.
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.valid()) throw common::system_failure(path, errno);

  // Holds a write failure until `send` has returned, so that the exception does not have to pass
  // through the HTTP code.
  std::optional<common::Failure> write_error;
  net::Request request;
  request.url = url;
  request.connect_timeout = 10;
  request.read_timeout = 300;
  request.on_piece = [&](std::string_view piece) {
    if (piece.empty()) return true;
    try {
      write_all(file.get(), piece, path);
      return true;
    } catch (const common::Failure& failure) {
      write_error = failure;
      return false;
    }
  };
  net::Response response = session.send(request);
  if (write_error) throw *write_error;
  if (std::string failure = request_failure(response, url); !failure.empty()) {
    throw common::Failure(common::FailureKind::kDownload, failure);
  }
  // Closed by hand because some write errors surface only at close, and a destructor could not
  // report them.
  if (!file.close()) throw common::system_failure(path, errno);
}

std::string fetch_package_signature(net::HttpSession& session, const std::string& package_url) {
  std::string text;
  bool too_large = false;
  net::Request request;
  request.url = package_url + ".minisig";
  request.connect_timeout = 10;
  request.read_timeout = 30;
  request.on_piece = [&](std::string_view piece) {
    // Checked before appending, so `text` stays within 65536 bytes: with 65000 held, a piece of
    // 600 is refused and the transfer stops.
    too_large = text.size() + piece.size() > kSignatureLimit;
    if (!too_large) text.append(piece);
    return !too_large;
  };
  net::Response response = session.send(request);
  if (too_large) {
    throw common::Failure(common::FailureKind::kUntrusted, "更新包的签名文件过大，不是签名文件");
  }
  if (std::string failure = request_failure(response, request.url); !failure.empty()) {
    throw common::Failure(common::FailureKind::kUntrusted, "更新包没有签名: " + failure);
  }
  return text;
}

}  // namespace service
