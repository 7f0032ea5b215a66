// The API stand-in for a trial of the real program: a build configured with
// KORVA_TRIAL_SERVER=127.0.0.1:<port> and KORVA_TRIAL_CA_FILE=<folder>/ca.pem (see
// cmake/settings.cmake) talks to it instead of the game's web API. Not a check:
// run by hand, with the folder and the port given,
//   KORVA_TRIAL_DIR=<folder> KORVA_TRIAL_PORT=<port> \
//     test_web --gtest_also_run_disabled_tests --gtest_filter='StandInTrial.*'
// Its first run makes <folder>/ca.pem and a certificate for both real hosts
// (good for a day); later runs serve with them. The book holds the first 3,000
// types of the priced set, one sell order each (3 pages), and changes at commands
// read from standard input, one a line, each answered with what was asked so far:
//   pages N | pages        page 1 names N pages / its true count again
//   fail P S | fail        page P answers status S / every page answers again
//   drop T                 type T has no sell order from the next snapshot on
//   orders N | orders      from the next snapshot on the book holds only its first N
//                          types (0: page 1 answers an empty list) / all of them again
//   empty on | empty off   pages past the book's end answer an empty list / 404
//   blank on | blank off   page 1 answers an empty list, naming the book's count / its orders
//   304 on | 304 off       every request is answered 304, as a caching proxy may / as ever
//   hold S                 every answer is a 429 whose Retry-After is S seconds, for S seconds
//   counts                 what was asked so far
//   quit
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "api_stand_in.h"
#include "shell/app_constructor.h"
#include "web/web_clock.h"
#include "web_fixture.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

class StandInTrial : public test::WebTest {};

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void print_counts(test::ApiStandIn& api) {
  const test::ApiStandIn::Counts c = api.counts();
  std::printf("asked so far: %zu requests, %zu of the market, %zu answered 404, %zu errors, %zu 304s\n", c.requests,
              c.market_requests, c.not_found, c.error_answers, c.not_modified);
  std::fflush(stdout);
}

TEST_F(StandInTrial, DISABLED_ServesATrialBuildOfTheProgram) {
  const char* dir_text = std::getenv("KORVA_TRIAL_DIR");
  const char* port_text = std::getenv("KORVA_TRIAL_PORT");
  ASSERT_TRUE(dir_text && port_text) << "KORVA_TRIAL_DIR and KORVA_TRIAL_PORT name the folder and the port";
  const fs::path dir = dir_text;
  fs::create_directories(dir);
  if (!fs::exists(dir / "ca.pem") || !fs::exists(dir / "server.pem") || !fs::exists(dir / "server.key")) {
    const test::TestCertificates certs = test::make_test_certificates({"esi.evetech.net", "images.evetech.net"});
    write_text(dir / "server.pem", certs.server_cert_pem);
    write_text(dir / "server.key", certs.server_key_pem);
    write_text(dir / "ca.pem", certs.ca_pem);
  }

  std::vector<std::uint64_t> types = new_app().price_type_ids;
  types.resize(std::min<std::size_t>(types.size(), 3 * test::ApiStandIn::orders_per_page));
  test::ApiStandIn api;
  api.set_market(types, 1);
  httplib::SSLServer server((dir / "server.pem").c_str(), (dir / "server.key").c_str());
  ASSERT_TRUE(server.is_valid());
  server.set_keep_alive_max_count(100000);
  const auto answer = api.handler();
  server.Get(".*", answer);
  server.Post(".*", answer);
  ASSERT_TRUE(server.bind_to_port("127.0.0.1", std::atoi(port_text)));
  std::thread loop([&server] { server.listen_after_bind(); });
  std::printf("serving on 127.0.0.1:%s; the book: %zu types, 3 pages; first type %llu\n", port_text, types.size(),
              static_cast<unsigned long long>(types.front()));
  std::fflush(stdout);

  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "quit") break;
    if (command == "pages") {
      std::string count;
      if (words >> count) {
        api.set_first_page_x_pages(count);
      } else {
        api.restore_first_page_x_pages();
      }
    } else if (command == "fail") {
      std::size_t page = 0;
      int status = 0;
      words >> page >> status;
      api.fail_page(page, status);
    } else if (command == "drop") {
      std::uint64_t type = 0;
      words >> type;
      std::erase(types, type);
      api.set_market(types, 1);
    } else if (command == "orders") {
      std::size_t kept = types.size();
      if (!(words >> kept)) kept = types.size();
      const auto end = types.begin() + static_cast<std::ptrdiff_t>(std::min(kept, types.size()));
      api.set_market(std::vector<std::uint64_t>(types.begin(), end), 1);
    } else if (command == "empty") {
      std::string on;
      words >> on;
      api.answer_past_the_end_with_empty_pages(on == "on");
    } else if (command == "blank" || command == "304") {
      std::string on;
      words >> on;
      if (command == "blank") {
        api.answer_page_1_empty(on == "on");
      } else {
        api.answer_everything_with_304(on == "on");
      }
    } else if (command == "hold") {
      double seconds = 0;
      words >> seconds;
      api.force(429, {{"Retry-After", std::to_string(static_cast<long long>(seconds))}}, web_now() + seconds);
    } else if (command != "counts") {
      std::printf("unknown command: %s\n", line.c_str());
    }
    std::printf("%s: ", line.c_str());
    print_counts(api);
  }
  server.stop();
  loop.join();
}

}  // namespace
}  // namespace korva
