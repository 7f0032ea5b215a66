// The local stand-in for the game's web API and image server: one HTTPS server on
// 127.0.0.1 with a certificate for both real host names, signed by a certificate
// authority made when the test starts. The web client is pointed at it through its
// test network setting, so the jobs keep their real addresses.
#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/paths.h"
#include "web/web_client.h"

namespace korva::test {

// A certificate authority with one server certificate (PEM texts).
struct TestCertificates {
  std::string ca_pem;
  std::string server_cert_pem;
  std::string server_key_pem;
};
// `names` are the server certificate's DNS names; it is valid from `valid_from`
// seconds from now (negative: already) for a day.
TestCertificates make_test_certificates(const std::vector<std::string>& names, long valid_from = -3600);

// One request as the server received it.
struct SeenRequest {
  std::string method;
  std::string host;    // the Host header
  std::string target;  // path with query
  std::string user_agent;
  bool has_accept = false;
  std::string accept;
  std::string content_type;
  std::string if_none_match;
  std::string compatibility_date;  // X-Compatibility-Date
  std::string accept_encoding;
  std::string body;
  int remote_port = 0;  // the client's port: one per connection

  std::string line() const { return method + " " + host + target; }
};

class TestWebServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // The one server of the test process, started on first use.
  static TestWebServer& get();
  ~TestWebServer();

  // Replaces the handler and forgets the requests seen so far. Also points the web
  // client at this server with the given stall limits.
  void serve(Handler handler, long read_stall_ms = 20'000, long write_stall_ms = 10'000);
  // The same with every limit of the web client's test setting.
  void serve(Handler handler, const WebTestNetwork& limits);
  std::vector<SeenRequest> requests();
  std::vector<std::string> request_lines();
  // The connections the requests seen so far came on.
  std::size_t connections();
  int port() const { return port_; }
  const std::filesystem::path& ca_file() const { return ca_file_; }

  // For a handler that must not answer: waits until release_stalls() or a 10 s
  // deadline.
  void stall();
  void release_stalls();

 private:
  TestWebServer();
  void handle(const httplib::Request& request, httplib::Response& response);

  TempDir dir_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  Handler handler_;
  std::vector<SeenRequest> seen_;
  std::condition_variable stall_cv_;
  bool released_ = false;
};

// A second server on 127.0.0.1 for both real host names whose certificate is not
// valid yet (as read by a clock that runs far behind), signed by an authority in its
// own CA file; every request is answered "[]". use_test_network points the client
// at it.
class NotYetValidServer {
 public:
  NotYetValidServer();
  ~NotYetValidServer();
  NotYetValidServer(const NotYetValidServer&) = delete;
  NotYetValidServer& operator=(const NotYetValidServer&) = delete;
  int port() const { return port_; }
  const std::filesystem::path& ca_file() const { return ca_file_; }

 private:
  TempDir dir_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// The web client's test setting for this server with another CA file (to show that
// an unknown authority is refused).
void use_test_network(const std::filesystem::path& ca_file, int port, long read_stall_ms = 20'000,
                      long write_stall_ms = 10'000);
void use_test_network(const std::filesystem::path& ca_file, int port, WebTestNetwork limits);

// Small images: a PNG or JPEG header declaring the given size, padded to `total`
// bytes (only the header is read before decoding).
std::string png_header(std::uint32_t width, std::uint32_t height, std::size_t total = 64);
std::string jpeg_header(std::uint32_t width, std::uint32_t height, std::uint8_t frame_marker = 0xC0,
                        std::size_t total = 64);

}  // namespace korva::test
