// The pilot file's notices say what happened, in plain words, and offer a retry
// only where waiting can help.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "shell/pilot_notices.h"
#include "views/root/root_sections.h"
#include "store/kept_files.h"
#include "store/store_files.h"
#include "store/store_claim.h"
#include "store/store_operations.h"
#include "support/paths.h"
#include "ui/middle_cut.h"

namespace korva {
namespace {

// Statuses, refusals and kept-file lists are built by hand and passed to the functions that word
// them, so the sentences are tested without reading or saving a pilot file. In this first test
// each row goes through pilot_file_notice_text and is held to one piece of text that must be there
// and one that must not. The same kind of status then goes to close_refused_text, where
// read_again_can_help supplies the flag that decides whether a retry is offered. A status field
// that changes the wording needs a row in the table that fits it.
TEST(PilotNoticeTexts, SayWhatHappened) {
  // The path is 10 + 300 + 12 = 322 characters. The last row wants all of them in the text and no
  // cut mark, so shortening the path inside the notice function would fail here.
  const std::string deep = "/home/ria/" + std::string(300, 'x') + "/pilot.korva";
  const struct {
    const char* what;
    PilotFileStatus status;
    // Matched as a piece of the text, so a row pins the words that set its case apart and leaves
    // the rest free to change.
    std::string says;        // found in the text
    // Wording that belongs to a neighbouring case, to catch a status that takes the wrong branch:
    // the ELOOP row must not say "cannot be read now", which is what the EIO row asks for. It must
    // not be left empty, since an empty string is found in every text and the row would always
    // fail.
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
      {"missing from a place of the player's, its folder too",
       {.state = PilotRead::CannotRead, .path = "/media/stick/pilot.korva",
        .why = "its folder /media/stick is missing: a drive or share not connected?", .error = ENOENT, .missing = true,
        .folder_missing = true},
       "The pilot file /media/stick/pilot.korva is not there: its folder /media/stick is missing: a drive or share not "
       "connected? Nothing is written or made there until TRY AGAIN finds it, START AFRESH begins a new record there, "
       "or you choose another folder",
       "Not written yet"},
      {"still being written",
       {.state = PilotRead::CannotRead, .path = "/d/pilot.korva", .why = "it kept changing", .still_changing = true},
       "The pilot file /d/pilot.korva was not read (it kept changing). It is left exactly as it is, and nothing is "
       "saved over it: it is read again by itself once it has stood still, or TRY AGAIN once the download or sync "
       "has finished.",
       "damaged"},
      {"stood still and does not open",
       {.state = PilotRead::CannotRead, .path = "/d/pilot.korva", .why = "its bytes do not open", .does_not_open = true},
       "The pilot file /d/pilot.korva does not open (its bytes do not open). It is left exactly as it is, and nothing "
       "is saved over it: once it changes and stands still it is read again by itself, TRY AGAIN reads it now, and "
       "START AFRESH keeps it aside",
       "is kept as"},
      {"a path near the system's limit",
       {.state = PilotRead::CannotRead, .path = deep, .why = "permission denied", .error = EACCES},
       deep, std::string(kMiddleCutMark)},  // whole: it is cut only where it is drawn, to its row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> text = pilot_file_notice_text(c.status);
    // The lines below dereference the optional, so a missing text has to stop the test here. The
    // rows after it are then not run either.
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(c.says), std::string::npos) << *text;
    EXPECT_EQ(text->find(c.never_says), std::string::npos) << *text;
  }
  // A status with nothing set gives no text at all, not an empty string, so a caller can tell that
  // there is nothing to show.
  EXPECT_EQ(pilot_file_notice_text(PilotFileStatus{}), std::nullopt);

  // The close box offers to try again only when it can work.
  SaveOutcome full;
  full.fault = SaveFault::TempFile;
  full.reason = "the temporary file could not be written: the disk is full";
  full.path = "/a/pilot.korva";
  // The reason comes first and the path follows in brackets. The last argument is the one that
  // offers a retry: true begins the advice with "Try again", and the same call with false has to
  // leave those words out.
  EXPECT_EQ(close_refused_text(full, {}, false, true),
            "The last changes are not saved: the temporary file could not be written: the disk is full "
            "(/a/pilot.korva). Try again, save them in another folder, or quit without saving.");
  EXPECT_EQ(close_refused_text(full, {}, false, false).find("Try again"), std::string::npos);
  const PilotFileStatus loop{.state = PilotRead::CannotRead, .path = "/a/p.korva", .why = "x", .error = ELOOP};
  // The failed save is passed along with a file that could not be read. With the last argument
  // false the text may not offer to read the file again, whatever the save's own fault was.
  EXPECT_EQ(close_refused_text(full, loop, true, false).find("read it again"), std::string::npos);
  // A document the location file names is no pilot file: reading it again never
  // helps, only another folder does.
  const PilotFileStatus document{.state = PilotRead::CannotRead,
                                 .path = "/home/ria/notes.txt",
                                 .why = "it is some other kind of file",
                                 .not_pilot_file = true};
  // The document carries no error of its own, and waiting_can_help(0) is true, so the error number
  // alone would allow a retry. The not_pilot_file flag has to overrule it.
  EXPECT_FALSE(read_again_can_help(document));
  EXPECT_TRUE(read_again_can_help({.state = PilotRead::CannotRead, .path = "/net/p.korva", .error = EIO}));
  // With no save outcome the refusal must be worded from the status alone. The answer of
  // read_again_can_help is passed straight in, so the two functions are checked working together.
  const std::string refused = close_refused_text(std::nullopt, document, true, read_again_can_help(document));
  EXPECT_NE(refused.find("the file at /home/ria/notes.txt is not a pilot file this app can open"), std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("read it again"), std::string::npos) << refused;
}

// A folder that cannot be made names where it was to be made, and the advice names
// that folder, the one to put right.
TEST(PilotNoticeTexts, AFolderThatCannotBeMadeNamesTheFolderToPutRight) {
  const struct {
    int error;
    // Picks the end of the advice. For the pilot file's folder it offers another folder; for the
    // data folder it says that the next save then takes the lock, with no other folder to choose.
    bool data_folder;
    std::string says;
  } cases[] = {
      {EROFS, false,
       "the pilot file's folder /ro/new cannot be made in /ro: the folder is read-only. This window saves nothing "
       "until it holds the lock; everything shown can still be read. Make /ro writable, or choose another folder"},
      {EACCES, false, "cannot be made in /ro: permission denied. This window saves nothing until it holds the lock; "
                      "everything shown can still be read. Give yourself access to /ro, or choose another folder"},
      {EPERM, true, "Give yourself access to /ro: the next save then takes the lock."},
      {ENOSPC, false, "cannot be made in /ro: the disk is full. This window saves nothing until it holds the lock; "
                      "everything shown can still be read. Put that right, or choose"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // The folder wanted comes first, then the one it was to be made in, then the error. Making a
    // folder needs write access to the one above it, so put_right is /ro and not /ro/new, while
    // paths keeps both in that order.
    const LockRefusal refusal = folder_not_made(c.data_folder ? "the data folder" : "the pilot file's folder",
                                                "/ro/new", "/ro", c.error, c.data_folder);
    EXPECT_EQ(refusal.put_right, "/ro");
    EXPECT_EQ(refusal.paths, (std::vector<std::filesystem::path>{"/ro/new", "/ro"}));
    const std::string text = unlocked_notice_text(refusal);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  // A refusal that names no other folder to put right keeps the short advice.
  EXPECT_NE(unlocked_notice_text({.why = "the data folder /d cannot be locked: the folder is read-only", .error = EROFS})
                .find("Make it writable"),
            std::string::npos);
}

// A folder a move cannot make is named with the folder it was to be made in, and what
// to do, as at the start.
TEST(PilotNoticeTexts, AMovesFolderThatCannotBeMadeSaysWhatToDo) {
  const test::TempDir scratch;
  // Neither usb nor new is made, so two levels are missing. The texts below name the scratch
  // folder, not usb: the advice has to point at the nearest folder that exists, because usb is not
  // there to be put right.
  const std::filesystem::path folder = scratch.path() / "usb" / "new";
  // The scratch path is known only when the test runs, so the middle of each expected sentence is
  // put together here.
  const std::string in = " cannot be made in " + scratch.path().string() + ": ";
  const struct {
    int error;
    std::string says;
  } cases[] = {
      {EROFS, "the folder is read-only. Make " + scratch.path().string() + " writable, or choose another folder"},
      {EACCES, "permission denied. Give yourself access to " + scratch.path().string() + ", or choose another folder"},
      {ENOTDIR, "a file stands where a folder should be. Put that right, or choose another folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // A new list for each row, so paths named for an earlier error cannot be mistaken for this
    // one's.
    std::vector<std::filesystem::path> named;
    // The whole sentence is compared, so words added before or after it fail too. The list filled
    // in through the pointer holds the folder wanted first and the existing one second, the same
    // order as the paths of a LockRefusal.
    EXPECT_EQ(move_folder_refusal(folder, c.error, &named), "the folder " + folder.string() + in + c.says);
    EXPECT_EQ(named, (std::vector<std::filesystem::path>{folder, scratch.path()}));
  }
}

// What TRY AGAIN found, from the status the read left: never the text of before.
TEST(PilotNoticeTexts, TryAgainSaysWhatTheReadFoundNow) {
  const struct {
    const char* what;
    PilotFileStatus status;
    // Whether the file still blocks saving after the read. It is false for the file that was set
    // aside, as its place is free for this run's record, and true for the rows that could not be
    // read, whose texts promise that nothing is written there.
    bool on_hold;
    std::string says;
  } cases[] = {
      {"kept aside in the data folder",
       {.state = PilotRead::SetAside, .path = "/d/pilot.korva", .kept_as = "/d/pilot.korva.unreadable-1",
        .why = "its bytes are damaged"},
       false,
       "Read again, it is not a pilot file this app can open (its bytes are damaged): it is kept as "
       "/d/pilot.korva.unreadable-1, and this run's record can now be saved at /d/pilot.korva."},
      {"a document at a place of the player's",
       {.state = PilotRead::CannotRead, .path = "/home/ria/pilot.korva", .why = "it is some other kind of file",
        .not_pilot_file = true},
       true,
       "Read again, it is not a pilot file this app can open (it is some other kind of file). It is left exactly as "
       "it is at /home/ria/pilot.korva, and nothing is saved there: choose another folder for this run's record."},
      {"still missing",
       {.state = PilotRead::CannotRead, .path = "/media/stick/pilot.korva", .why = "its folder /media/stick is missing",
        .error = ENOENT, .missing = true, .folder_missing = true},
       true, "It is still not there (its folder /media/stick is missing): nothing is written or made at "
             "/media/stick/pilot.korva."},
      {"still changing",
       {.state = PilotRead::CannotRead, .path = "/d/pilot.korva", .why = "it kept changing", .still_changing = true},
       true, "It still does not open, and it changed again since it was last looked at: it is left exactly as it is at "
             "/d/pilot.korva, and nothing is saved over it. Try again once it has stood still for a moment."},
      {"still not opening",
       {.state = PilotRead::CannotRead, .path = "/d/pilot.korva", .why = "its bytes do not open", .does_not_open = true},
       true, "It still does not open (its bytes do not open). It is left exactly as it is at /d/pilot.korva, and "
             "nothing is saved over it; it is read again by itself once it changes."},
      {"still unreadable",
       {.state = PilotRead::CannotRead, .path = "/net/pilot.korva", .why = "permission denied", .error = EACCES},
       true,
       "It still cannot be read (permission denied). It is left exactly as it is at /net/pilot.korva, and nothing is "
       "saved over it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared whole, so a sentence left over from an earlier notice would fail the row.
    EXPECT_EQ(read_again_text(c.status, c.on_hold), c.says);
  }
  // A refused START AFRESH is said on its own, under the buttons, not in the notice above them.
  PilotFileStatus refused{.state = PilotRead::CannotRead, .path = "/net/pilot.korva", .why = "x", .error = EIO,
                          .afresh_refused = "it could not be set aside: the disk reported an input/output error"};
  EXPECT_EQ(pilot_file_notice_text(refused)->find("Starting afresh"), std::string::npos);
  EXPECT_EQ(afresh_refused_text(refused),
            "Starting afresh did not go ahead: it could not be set aside: the disk reported an input/output error.");
  // The refusal's text is the switch: once it is empty there is nothing to say, though the status
  // still holds its read error.
  refused.afresh_refused.clear();
  EXPECT_EQ(afresh_refused_text(refused), std::nullopt);
  // A missing file's folder that cannot be made, under a read-only one: that one is
  // named, with what to do.
  const PilotFileStatus missing{.state = PilotRead::CannotRead,
                                .path = "/media/usb/stick/pilot.korva",
                                .why = "its folder /media/usb/stick is missing",
                                .error = ENOENT,
                                .afresh_refused = "its folder /media/usb/stick cannot be made in /media/usb: the "
                                                  "folder is read-only",
                                .afresh_error = EROFS,
                                .afresh_put_right = "/media/usb",
                                .missing = true,
                                .folder_missing = true};
  // Two errors are at hand: ENOENT from the read and EROFS from making the folder. The advice has
  // to follow the second, with the folder in afresh_put_right: EROFS and /media/usb give "Make
  // /media/usb writable". The refusal before this one set neither field, and its text ends after
  // the reason.
  EXPECT_EQ(afresh_refused_text(missing),
            "Starting afresh did not go ahead: its folder /media/usb/stick cannot be made in /media/usb: the folder is "
            "read-only. Make /media/usb writable, then press START AFRESH again.");
}

TEST(PilotNoticeTexts, WaitingHelpsOnlyWhereTheCauseCanClear) {
  // Zero stands among these: a status without an error number is not ruled out by this check, and
  // other flags such as not_pilot_file have to do that.
  for (const int error : {EIO, EACCES, EPERM, ENOSPC, EDQUOT, ETIMEDOUT, ESTALE, ENOENT, EROFS, 0})
    EXPECT_TRUE(waiting_can_help(error)) << error;
  // These come from the path itself, such as a name that is too long or a file where a folder
  // should be. Reading again meets the same path until someone changes it.
  for (const int error : {ELOOP, ENAMETOOLONG, ENOTDIR, EISDIR})
    EXPECT_FALSE(waiting_can_help(error)) << error;
  // Every cause in words, never the system's own text.
  for (const int error : {ELOOP, ENAMETOOLONG, ETIMEDOUT, ESTALE})
    EXPECT_NE(error_cause_text(error), std::strerror(error)) << error;
}

// The start's and LOCAL DATA's words on the kept files say how to open one only where
// one can be opened (a file the app could not open, or one that is no pilot file,
// would only be held or set aside again), and then to keep the pilot file first.
TEST(PilotNoticeTexts, KeptFilesAreOfferedToOpenOnlyWhereOneCan) {
  const std::filesystem::path pilot = "/home/ria/Sync/pilot.korva";
  // Makes the record of a kept file without a file on disk. Whether it opens is given by hand, so
  // the texts must go by that flag and not look at the file.
  const auto kept = [](const char* name, std::string_view reason, bool opens) {
    return KeptFile{.path = std::string("/home/ria/Sync/") + name, .reason = std::string(reason), .opens = opens};
  };
  const KeptFile other = kept("pilot.korva.other-20240601T140501Z", kOtherSuffix, true);
  const KeptFile replaced = kept("pilot.korva.replaced-20240501T140501Z", kReplacedSuffix, true);
  // Has the same reason as the replaced file above but does not open. A text that judged by the
  // suffix would offer this one wrongly.
  const KeptFile photo = kept("pilot.korva.replaced-20240401T000000Z", kReplacedSuffix, false);
  const KeptFile damaged = kept("pilot.korva.unreadable-20240301T000000Z", kUnreadableSuffix, false);
  struct Case {
    std::vector<KeptFile> found;
    const char* start_says;  // nullptr: not how to open one
    // Null in the same rows as start_says. The loop moves on before it reads this one, which
    // matters because searching for a null pointer is undefined.
    const char* local_data_says;
  };
  // The wording depends on how many files were found and how many of them open. With 2 found and 1
  // opening, the start says "1 of them is" and "open it"; with 3 found and 2 opening, "2 of them
  // are" and "open one of those". Where all of them open, no count is expected.
  const Case cases[] = {
      {{other}, "To open it instead", "To open it instead"},
      {{replaced, other}, "To open one instead", "To open one instead"},
      {{damaged}, nullptr, nullptr},
      {{photo}, nullptr, nullptr},
      {{damaged, other}, "1 of them is a pilot file this app can open (LOCAL DATA marks the others). To open it instead",
       "Those marked \"cannot be opened\" are no pilot file this app can open. To open the other one instead"},
      {{damaged, replaced, other}, "2 of them are pilot files this app can open (LOCAL DATA marks the others). To open "
                                   "one of those instead",
       "Those marked \"cannot be opened\" are no pilot file this app can open. To open one of the others instead"},
      {{damaged, photo}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // No notice becomes an empty text, so the searches below fail as plain expectations instead of
    // reading an empty optional.
    const std::string start = kept_files_notice_text(c.found, pilot).value_or("");
    const std::string local_data = kept_files_list_text(c.found, pilot);
    SCOPED_TRACE(start + "\n" + local_data);
    // The full steps must stand in both texts or in neither, so the start and LOCAL DATA cannot
    // give different advice about the same files.
    for (const std::string& text : {start, local_data}) {
      const bool how = text.find("close KORVA-DB, keep a copy of /home/ria/Sync/pilot.korva elsewhere (it holds the "
                                 "record open now), then copy the kept file over it and start KORVA-DB again.") !=
                       std::string::npos;
      EXPECT_EQ(how, c.start_says != nullptr);
    }
    // With nothing to open, the start still has to say where the files can be dealt with. "It" or
    // "them" follows the number found, not the number that opens: the damaged file and the photo
    // together give "them".
    if (c.start_says == nullptr) {
      EXPECT_NE(start.find(c.found.size() == 1 ? "RESET DEVICE offers it by name" : "RESET DEVICE offers them by name"),
                std::string::npos);
      EXPECT_NE(local_data.find("this app can open: "), std::string::npos);
      continue;
    }
    EXPECT_NE(start.find(c.start_says), std::string::npos);
    EXPECT_NE(local_data.find(c.local_data_says), std::string::npos);
  }
}

}  // namespace
}  // namespace korva
