/*
 * Builds a throwaway certificate authority and a server certificate in memory, writes them as PEM
 * files into a temporary folder and runs an HTTPS server on a loopback port with them. A call to
 * serve() swaps the handler and clears the recorded requests under the mutex, then points the web
 * client at the server. Worker threads record each request in handle() before the handler answers
 * it, and tests read copies taken under the same mutex. The servers' destructors stop the loop
 * before they join its thread. The last functions assemble image headers byte by byte.
 */
#include "test_network.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "web/web_client.h"

namespace korva::test {
namespace {

// OpenSSL objects must go back through their own free functions, not delete. With these deleters
// that also happens when require() throws halfway through building a certificate.
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

void add_extension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  require(ext != nullptr, "extension");
  // X509_add_ext stores a copy, so the local extension is still ours to free; -1 appends it after
  // those already there.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuer` (itself when null).
CertPtr make_certificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, const std::string& common_name,
                         const std::string& alt_names, long serial, long valid_from = -3600) {
  CertPtr cert(X509_new());
  require(cert != nullptr, "new");
  X509* x = cert.get();
  // The field counts from zero: 2 means X.509 version 3, the one that may carry extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  X509_gmtime_adj(X509_getm_notBefore(x), valid_from);
  // The end moves with the start. With the default of -3600 the certificate began an hour ago and
  // ends 86400 s from now, 25 hours in all.
  X509_gmtime_adj(X509_getm_notAfter(x), valid_from + 3600 + 86400);
  X509_set_pubkey(x, key);
  // This points into the certificate, so adding the CN changes it in place. It must be filled
  // before the issuer name is set, because a self-signed certificate copies it from here.
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context tells the extension code whose keys to use: the subject's for its key identifier,
  // the issuer's for the authority key identifier.
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  const bool is_ca = issuer == nullptr;
  add_extension(x, &ctx, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  add_extension(x, &ctx, NID_key_usage, is_ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  // The identifier is a hash of the public key, so the key has to be set by now. The authority
  // needs one too: the server certificate's "keyid:always" below takes it from the issuer and
  // fails without it.
  add_extension(x, &ctx, NID_subject_key_identifier, "hash");
  if (!is_ca) {
    add_extension(x, &ctx, NID_authority_key_identifier, "keyid:always");
    add_extension(x, &ctx, NID_ext_key_usage, "serverAuth");
    add_extension(x, &ctx, NID_subject_alt_name, alt_names);
  }
  // Signing comes last because the signature covers every field set above. X509_sign returns the
  // signature's length, or 0 on failure.
  require(X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "sign");
  return cert;
}

// `write` prints into a memory BIO and returns 1 on success, as the PEM_write_bio functions do.
// The BIO owns the bytes behind `data`, so they are copied into the string before it is freed.
template <class Write>
std::string to_pem(Write write) {
  BIO* bio = BIO_new(BIO_s_mem());
  require(bio != nullptr && write(bio) == 1, "pem");
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return pem;
}

// The stream closes on return, so the text is on disk before the server or the web client opens
// the file.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A server with the certificate of `certs`, its files and the authority's (`ca_file`)
// written into `dir`.
std::unique_ptr<httplib::SSLServer> ssl_server(const TestCertificates& certs, const std::filesystem::path& dir,
                                               std::filesystem::path& ca_file) {
  ca_file = dir / "ca.pem";
  write_file(ca_file, certs.ca_pem);
  write_file(dir / "server.pem", certs.server_cert_pem);
  write_file(dir / "server.key", certs.server_key_pem);
  // The constructor loads both files, so they must be written first; is_valid() then tells whether
  // OpenSSL took the certificate and its key.
  auto server = std::make_unique<httplib::SSLServer>((dir / "server.pem").c_str(), (dir / "server.key").c_str());
  if (!server->is_valid()) throw std::runtime_error("test server: certificate not accepted");
  return server;
}

// Starts `server` on a port of 127.0.0.1 and returns the port once its loop runs.
int listen_on_loopback(httplib::SSLServer& server, std::thread& thread) {
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("test server: no port");
  // The thread holds the server by reference. Whoever owns both must stop the server and join the
  // thread before the server is destroyed.
  thread = std::thread([&server] { server.listen_after_bind(); });
  // The socket already listens: connections wait in its queue until the loop runs.
  // The loop must be running before anything can stop it, so wait for it here.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // only a hang takes this
  while (!server.is_running() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return port;
}

// The lowest `width` bytes of v, highest first: big_endian(13, 4) gives 00 00 00 0D and
// big_endian(16, 2) gives 00 10. Bits above the width are dropped, and a width over 4 would shift
// past the 32-bit value.
std::string big_endian(std::uint32_t v, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

}  // namespace

// `names` must not be empty, since the first one also becomes the common name. Each call makes new
// keys, so certificates from two calls do not verify against each other's authority even though
// both authorities carry the same name.
TestCertificates make_test_certificates(const std::vector<std::string>& names, long valid_from) {
  KeyPtr ca_key(EVP_EC_gen("P-256"));
  KeyPtr server_key(EVP_EC_gen("P-256"));
  require(ca_key && server_key, "keys");
  static long serial = 1;
  // The authority keeps the default start and is valid at once; `valid_from` moves only the server
  // certificate.
  CertPtr ca = make_certificate(ca_key.get(), nullptr, nullptr, "Local Test Authority", "", serial++);
  std::string alt;
  // Two names a and b become "DNS:a,DNS:b", the list form the alternative name extension expects.
  for (const std::string& n : names) alt += (alt.empty() ? "DNS:" : ",DNS:") + n;
  CertPtr server =
      make_certificate(server_key.get(), ca.get(), ca_key.get(), names.front(), alt, serial++, valid_from);
  TestCertificates out;
  out.ca_pem = to_pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); });
  out.server_cert_pem = to_pem([&](BIO* b) { return PEM_write_bio_X509(b, server.get()); });
  out.server_key_pem = to_pem(
      [&](BIO* b) { return PEM_write_bio_PrivateKey(b, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  return out;
}

TestWebServer& TestWebServer::get() {
  static TestWebServer server;
  return server;
}

TestWebServer::TestWebServer() {
  server_ = ssl_server(make_test_certificates({"esi.evetech.net", "images.evetech.net"}), dir_.path(), ca_file_);
  const auto route = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_->set_tcp_nodelay(true);
  // Like the real API: connections stay open for many requests. Enough workers that
  // idle kept-alive connections never starve new ones.
  server_->set_keep_alive_max_count(100000);
  server_->set_keep_alive_timeout(5);
  // httplib owns the pool this returns and deletes it when the loop ends. A kept-alive connection
  // holds its worker while idle, here for up to 5 s.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  server_->Get(".*", route);
  server_->Post(".*", route);
  port_ = listen_on_loopback(*server_, thread_);
}

NotYetValidServer::NotYetValidServer() {
  // Thirty days ahead, so the handshake fails on the date while the names and the authority are
  // right.
  server_ = ssl_server(make_test_certificates({"esi.evetech.net", "images.evetech.net"}, 30 * 86400), dir_.path(),
                       ca_file_);
  const auto answer = [](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); };
  server_->Get(".*", answer);
  server_->Post(".*", answer);
  port_ = listen_on_loopback(*server_, thread_);
}

NotYetValidServer::~NotYetValidServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

TestWebServer::~TestWebServer() {
  // A handler still waiting in stall() would hold its worker, and the join below would wait for it
  // until the stall's own deadline.
  release_stalls();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void TestWebServer::handle(const httplib::Request& req, httplib::Response& res) {
  SeenRequest seen;
  seen.method = req.method;
  seen.host = req.get_header_value("Host");
  seen.target = req.target;
  seen.user_agent = req.get_header_value("User-Agent");
  seen.has_accept = req.has_header("Accept");
  seen.accept = req.get_header_value("Accept");
  seen.content_type = req.get_header_value("Content-Type");
  seen.if_none_match = req.get_header_value("If-None-Match");
  seen.compatibility_date = req.get_header_value("X-Compatibility-Date");
  seen.accept_encoding = req.get_header_value("Accept-Encoding");
  seen.body = req.body;
  seen.remote_port = req.remote_port;
  Handler handler;
  {
    // The handler is copied under the lock but called after it is released. It may itself call
    // stall() or requests(), which take this mutex and would deadlock, and serve() can replace
    // handler_ while an older copy is still running.
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
    handler = handler_;
  }
  if (handler) {
    handler(req, res);
  } else {
    res.status = 404;
  }
}

void TestWebServer::serve(Handler handler, long read_stall_ms, long write_stall_ms) {
  WebTestNetwork limits;
  limits.read_stall_ms = read_stall_ms;
  limits.write_stall_ms = write_stall_ms;
  serve(std::move(handler), limits);
}

void TestWebServer::serve(Handler handler, const WebTestNetwork& limits) {
  {
    // Clearing released_ arms stall() again after an earlier test released it. All three change
    // under one lock, so no request is recorded between the new handler and the emptied list.
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
    seen_.clear();
    released_ = false;
  }
  use_test_network(ca_file_, port_, limits);
}

std::size_t TestWebServer::connections() {
  std::set<int> ports;
  // Requests on one kept-alive connection share a client port and count once: ports 5001, 5001 and
  // 5002 make 2 connections. One that never carried a request is not counted.
  for (const SeenRequest& r : requests()) ports.insert(r.remote_port);
  return ports.size();
}

std::vector<SeenRequest> TestWebServer::requests() {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::vector<std::string> TestWebServer::request_lines() {
  std::vector<std::string> lines;
  for (const SeenRequest& r : requests()) lines.push_back(r.line());
  return lines;
}

void TestWebServer::stall() {
  std::unique_lock lock(mutex_);
  // The predicate is checked before waiting as well, so a release that came first returns at once
  // and a spurious wake-up goes back to waiting.
  stall_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
}

void TestWebServer::release_stalls() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  stall_cv_.notify_all();
}

void use_test_network(const std::filesystem::path& ca_file, int port, long read_stall_ms, long write_stall_ms) {
  WebTestNetwork limits;
  limits.read_stall_ms = read_stall_ms;
  limits.write_stall_ms = write_stall_ms;
  use_test_network(ca_file, port, limits);
}

// `network` is a copy whose CA file and connect_to are always replaced here; its other limits pass
// through as the caller set them.
void use_test_network(const std::filesystem::path& ca_file, int port, WebTestNetwork network) {
  network.ca_file = ca_file.string();
  const std::string to = ":443:127.0.0.1:" + std::to_string(port);
  // Each entry sends a host's port 443 to the loopback port while the URL keeps its name, so the
  // certificate is still checked against that name. The third host is routed too, so that a
  // request for it reaches the server and fails on the certificate, not on the name look-up.
  network.connect_to = {"esi.evetech.net" + to, "images.evetech.net" + to, "wrong-host.example" + to};
  set_web_test_network(network);
}

// The header takes 33 bytes: 8 of signature, 4 of length, 4 of type, 13 of data and 4 of CRC. A
// smaller `total` does not cut it.
std::string png_header(std::uint32_t width, std::uint32_t height, std::size_t total) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += big_endian(13, 4) + "IHDR" + big_endian(width, 4) + big_endian(height, 4);
  // The explicit length of 5 is needed because the literal holds zero bytes, at which a plain C
  // string would end.
  png += std::string("\x08\x06\x00\x00\x00", 5) + big_endian(0, 4);  // depth, RGBA, CRC left 0
  if (png.size() < total) png.resize(total, '\0');
  return png;
}

// Segment lengths count their own two bytes: 16 is 2 + 14 for APP0, and 17 is 2 + 1 + 2 + 2 + 1 +
// 9 for the frame with its three components. Height comes before width, the reverse of PNG, and
// both keep only 16 bits, so 65536 would be written as 0. The headers take 39 bytes, and a smaller
// `total` leaves them whole.
std::string jpeg_header(std::uint32_t width, std::uint32_t height, std::uint8_t frame_marker, std::size_t total) {
  std::string jpeg("\xff\xd8", 2);
  // An APP0 segment the reader must step over, then the frame header.
  jpeg += std::string("\xff\xe0", 2) + big_endian(16, 2) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
  // Frame header: 8-bit samples, the size, three components sampled 1x1.
  jpeg += std::string("\xff", 1) + static_cast<char>(frame_marker) + big_endian(17, 2) + '\x08' +
          big_endian(height, 2) + big_endian(width, 2) + std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
  if (jpeg.size() < total) jpeg.resize(total, '\0');
  return jpeg;
}

}  // namespace korva::test
