/*
 * Connects two HTTP routes to the in-memory receivers, one to post a record and one to list those
 * stored. The kind captured from the path picks the receiver, so receivers needs an entry for each
 * kind in the patterns; at() throws for an absent one.
 */
#include "kind_routes.h"

#include "post_body.h"
#include "site_decoding.h"

namespace demo {

void add_kind_routes(httplib::Server& server, std::map<std::string, KindReceiveApi>& receivers,
                     PostLog* post_log) {
  server.Post(R"(/api\.php/receive/(art|manga|actor|role))",
              [&receivers, post_log](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& read) {
                std::string body = read_post_body(read);
                // Logged before decoding, so posts that are refused later are recorded too.
                if (post_log) post_log->append(body);
                response.set_content(
                    receivers.at(request.matches[1]).receive(received_fields(body)),
                    "text/html; charset=utf-8");
              });
  server.Get(R"(/demo/records/(art|manga|actor|role))",
             [&receivers](const httplib::Request& request, httplib::Response& response) {
               response.set_content(receivers.at(request.matches[1]).records().dump(-1, ' ', false),
                                    "application/json; charset=utf-8");
             });
}

}  // namespace demo
