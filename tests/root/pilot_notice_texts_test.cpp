// The pilot file's notices say what happened, in plain words, and offer a retry
// only where waiting can help.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "shell/pilot_notices.h"
#include "ui/middle_cut.h"

namespace korva {
namespace {

TEST(PilotNoticeTexts, SayWhatHappened) {
  const std::string deep = "/home/ria/" + std::string(300, 'x') + "/pilot.korva";
  const struct {
    const char* what;
    PilotFileStatus status;
    std::string says;        // found in the text
    std::string never_says;  // not in it
  } cases[] = {
      {"a disk that may come back",
       {.state = PilotRead::CannotRead, .path = "/net/pilot.korva", .why = "the disk reported an input/output error",
        .error = EIO},
       "The pilot file /net/pilot.korva cannot be read now (the disk reported an input/output error).", "START AFRESH keeps"},
      {"a link loop, which waiting never clears",
       {.state = PilotRead::CannotRead, .path = "/a/pilot.korva", .why = "its path's links lead round in a loop",
        .error = ELOOP},
       "cannot be read (its path's links lead round in a loop). It is left exactly as it is", "cannot be read now"},
      {"started afresh over a file that could not be read",
       {.state = PilotRead::SetAside, .path = "/a/pilot.korva", .kept_as = "/a/pilot.korva.unreadable-1",
        .why = "permission denied", .error = EACCES},
       "The pilot file /a/pilot.korva could not be read (permission denied). It is kept as /a/pilot.korva.unreadable-1",
       "not a pilot file"},
      {"not a pilot file",
       {.state = PilotRead::SetAside, .path = "/a/pilot.korva", .kept_as = "/a/k", .why = "its bytes are damaged"},
       "is not a pilot file this app can open (its bytes are damaged). It is kept as /a/k", "could not be read"},
      {"a path near the system's limit",
       {.state = PilotRead::CannotRead, .path = deep, .why = "permission denied", .error = EACCES},
       deep, std::string(kMiddleCutMark)},  // whole: it is cut only where it is drawn, to its row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> text = pilot_file_notice_text(c.status);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(c.says), std::string::npos) << *text;
    EXPECT_EQ(text->find(c.never_says), std::string::npos) << *text;
  }
  EXPECT_EQ(pilot_file_notice_text(PilotFileStatus{}), std::nullopt);

  // The close box offers to try again only when it can work.
  SaveOutcome full;
  full.fault = SaveFault::TempFile;
  full.reason = "the temporary file could not be written: the disk is full";
  full.path = "/a/pilot.korva";
  EXPECT_EQ(close_refused_text(full, {}, false, true),
            "The last changes are not saved: the temporary file could not be written: the disk is full "
            "(/a/pilot.korva). Try again, save them in another folder, or quit without saving.");
  EXPECT_EQ(close_refused_text(full, {}, false, false).find("Try again"), std::string::npos);
  const PilotFileStatus loop{.state = PilotRead::CannotRead, .path = "/a/p.korva", .why = "x", .error = ELOOP};
  EXPECT_EQ(close_refused_text(full, loop, true, false).find("read it again"), std::string::npos);
  // A document the location file names is no pilot file: reading it again never
  // helps, only another folder does.
  const PilotFileStatus document{.state = PilotRead::CannotRead,
                                 .path = "/home/ria/notes.txt",
                                 .why = "it is some other kind of file",
                                 .not_pilot_file = true};
  EXPECT_FALSE(read_again_can_help(document));
  EXPECT_TRUE(read_again_can_help({.state = PilotRead::CannotRead, .path = "/net/p.korva", .error = EIO}));
  const std::string refused = close_refused_text(std::nullopt, document, true, read_again_can_help(document));
  EXPECT_NE(refused.find("the file at /home/ria/notes.txt is not a pilot file this app can open"), std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("read it again"), std::string::npos) << refused;
}

TEST(PilotNoticeTexts, WaitingHelpsOnlyWhereTheCauseCanClear) {
  for (const int error : {EIO, EACCES, EPERM, ENOSPC, EDQUOT, ETIMEDOUT, ESTALE, ENOENT, EROFS, 0})
    EXPECT_TRUE(waiting_can_help(error)) << error;
  for (const int error : {ELOOP, ENAMETOOLONG, ENOTDIR, EISDIR})
    EXPECT_FALSE(waiting_can_help(error)) << error;
  // Every cause in words, never the system's own text.
  for (const int error : {ELOOP, ENAMETOOLONG, ETIMEDOUT, ESTALE})
    EXPECT_NE(error_cause_text(error), std::strerror(error)) << error;
}

}  // namespace
}  // namespace korva
