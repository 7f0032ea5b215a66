// The pack tool refuses a database document that the program could not read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/paths.h"

namespace korva {
namespace {

// status is the raw result of std::system, not a decoded exit code, so the test only compares it
// with zero.
struct PackRun {
  int status;
  std::string errors;
};

// Packs the text as db/db.json with the real tool and returns what it wrote to stderr. The output
// is pack.bin in the same folder.
PackRun pack_database(const test::TempDir& dir, const std::string& json) {
  const auto db = dir.path() / "db.json";
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the tool starts.
  std::ofstream(db, std::ios::binary) << json;
  const auto err = dir.path() / "stderr.txt";
  const std::string cmd = "'" + test::pack_tool().string() + "' --key " + std::string(64, 'a') + " --out '" +
                          (dir.path() / "pack.bin").string() + "' --entry db/db.json='" + db.string() + "' 2>'" +
                          err.string() + "'";
  const int status = std::system(cmd.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  return {status, text.str()};
}

TEST(PackDatabaseCheck, AnUnreadableDatabaseFailsTheBuildWithItsFault) {
  test::TempDir dir;
  const PackRun bad = pack_database(dir, "{\"missions\":[\n  {\"id\":\"m\"}\n]}");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.errors.find("db.json:2:12: missing field `name`"), std::string::npos) << bad.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pack.bin"));

  // No pack.bin was left by the failed run, so finding one below proves that this run wrote it.
  const PackRun good = pack_database(dir, "{\"ticker\":[\"line\"]}");
  EXPECT_EQ(good.status, 0) << good.errors;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pack.bin"));
}

}  // namespace
}  // namespace korva
