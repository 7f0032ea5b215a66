/*
 * Runs child programs and the folder choosers against small shell scripts written into temporary
 * folders, with PATH pointed at those scripts so that no real dialog opens. The first tests cover
 * starting, finding and reading from a program, on which the chooser tests then build with scripts
 * named zenity and kdialog. Those scripts print a prepared answer, and some also record their
 * arguments for the test to compare. The later tests ask through a shared FolderAsk, where an
 * answer waits until the caller that asked takes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/folder_picker.h"
#include "platform/process.h"
#include "support/paths.h"
#include "support/scratch_files.h"

namespace korva {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnv;
using test::write_bytes;
using test::write_script;

// A file that cannot be opened gives an empty list, so a chooser that never ran shows up as a
// failed comparison and not as an exception.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A script that records its arguments, one a line, and prints `output`.
std::string recording_script(const std::filesystem::path& record, std::string_view output, int exit_code = 0) {
  // The output is handed to printf as an argument inside single quotes, so percent signs and
  // backslashes print as they stand. A single quote in the path or the output would end the
  // quoting early, so neither may hold one.
  std::ostringstream s;
  s << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << "'\n"
    << "printf '%s' '" << output << "'\nexit " << exit_code << "\n";
  return s.str();
}

TEST(Process, PassesArgumentsAsTheyStandAndCapturesStandardOutput) {
  test::TempDir dir;
  const auto script = dir.path() / "echo-args";
  // printf repeats its format for each argument, which makes the empty last one visible as []. The
  // noise on standard error must stay out of the captured text, and exit code 3 shows that a
  // program that ran and failed still gives a result.
  write_script(script, "printf '[%s]' \"$@\"\necho noise >&2\nexit 3\n");
  const std::vector<std::string> args = {"two words", "$(touch pwned)", "; rm -rf /", "*", ""};
  std::optional<ProgramOutput> out = run_program(script, args);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->standard_output, "[two words][$(touch pwned)][; rm -rf /][*][]");
  EXPECT_EQ(out->exit_code, 3);
  // The path is relative, so a shell that expanded the argument in this working directory would
  // have left the file here.
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  // No result means the program could not be started, which keeps that apart from a program that
  // ran and ended with a failure code.
  EXPECT_FALSE(run_program(dir.path() / "missing", {}));
  write_bytes(dir.path() / "not-executable", "#!/bin/sh\n");
  EXPECT_FALSE(run_program(dir.path() / "not-executable", {}));

  const auto big = dir.path() / "big";
  // The script prints 300 times 100 zeros, 30,000 bytes against a limit of 1000. Exit code 0 then
  // shows that it ran to its end although most of its output was dropped.
  write_script(big, "i=0; while [ $i -lt 300 ]; do printf '%0100d' 0; i=$((i+1)); done\n");
  out = run_program(big, {}, 1000);
  ASSERT_TRUE(out) << "output past the limit is read and dropped, not left blocking the child";
  EXPECT_EQ(out->standard_output.size(), 1000u);
  EXPECT_EQ(out->exit_code, 0);
}

TEST(Process, FindsProgramsOnPathAndLaunchesWithoutWaiting) {
  test::TempDir dir;
  const auto first = dir.path() / "first";
  const auto second = dir.path() / "second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  // This one comes first on PATH but cannot be executed, so the search has to go on to the second
  // folder.
  write_bytes(first / "tool", "not executable");
  write_script(second / "tool", ": > \"$1\"\n");
  // The leading colons make two empty PATH entries, which must not end the search.
  ScopedEnv path("PATH", "::" + first.string() + ":" + second.string());
  EXPECT_EQ(find_program("tool"), second / "tool");
  // A name with a slash is taken as a path and checked directly.
  EXPECT_EQ(find_program(second.string() + "/tool"), second / "tool");
  EXPECT_FALSE(find_program("absent"));
  EXPECT_FALSE(find_program(""));

  const auto touched = dir.path() / "touched";
  // The tool creates the file named by its first argument. Launching returns before that is
  // certain to have happened, hence the polling below.
  ASSERT_TRUE(launch_program(second / "tool", {touched.string()}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // only a hang takes this
  while (!std::filesystem::exists(touched) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(std::filesystem::exists(touched));
  EXPECT_FALSE(launch_program(dir.path() / "missing", {}));
}

TEST(FolderPicker, TakesTheChooserAnswer) {
  test::TempDir dir;
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  const auto chosen = dir.path() / "Chat logs";
  std::filesystem::create_directories(chosen);
  write_bytes(chosen / "Local_1.txt", "x");
  const auto record = dir.path() / "arguments";
  // With only this folder on PATH, a chooser installed on the machine cannot answer in place of
  // the scripts.
  ScopedEnv path("PATH", bin.string());

  struct Case {
    const char* what;
    const char* zenity;   // script body, or null for no zenity
    const char* kdialog;  // script body, or null for no kdialog
    std::optional<std::filesystem::path> expected;
  };
  // The cases keep bare pointers into these four strings, so the strings must outlive them. The
  // two spaces and the newline at the end test trimming, while the space inside the folder's name
  // has to stay.
  const std::string folder_out = recording_script(record, chosen.string() + "  \n");
  const std::string file_out = recording_script(record, (chosen / "Local_1.txt").string() + "\n");
  const std::string cancel = recording_script(record, "", 1);
  const std::string other = recording_script(record, "/elsewhere\n");
  const std::vector<Case> cases = {
      {"a chosen folder", folder_out.c_str(), nullptr, chosen},
      {"a chosen file gives its folder", file_out.c_str(), nullptr, chosen},
      {"cancelled", cancel.c_str(), other.c_str(), std::nullopt},
      {"kdialog when zenity is missing", nullptr, folder_out.c_str(), chosen},
      {"zenity first", folder_out.c_str(), other.c_str(), chosen},
      {"no chooser at all", nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Scripts and record from the case before must go, or an old chooser could answer and an old
    // record could pass the check. Removing a file that is not there is no error.
    std::filesystem::remove(bin / "zenity");
    std::filesystem::remove(bin / "kdialog");
    std::filesystem::remove(record);
    if (c.zenity) write_script(bin / "zenity", c.zenity);
    if (c.kdialog) write_script(bin / "kdialog", c.kdialog);
    EXPECT_EQ(browse_for_folder(), c.expected);
    if (c.zenity) {
      // Both scripts write to the same record, each replacing what it held. In the cases with both
      // installed, finding zenity's arguments here also shows that kdialog did not run after it.
      EXPECT_EQ(lines_of(record),
                (std::vector<std::string>{"--file-selection", "--directory", "--title=Choose a folder"}));
    } else if (c.kdialog) {
      EXPECT_EQ(lines_of(record), (std::vector<std::string>{"--title", "Choose a folder", "--getexistingdirectory"}));
    }
  }
}

// Exit code 1 with nothing printed, or success with only blank text, counts as the user's cancel.
// Another failure, such as death by a signal or exit code 5, passes the question to the next
// chooser, and gives NoChooser when none is left.
TEST(FolderPicker, TellsACancelFromAChooserThatNeverAnswered) {
  test::TempDir dir;
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  const auto record = dir.path() / "arguments";
  ScopedEnv path("PATH", bin.string());
  using Kind = FolderChoice::Kind;
  struct Case {
    const char* what;
    std::optional<std::string> zenity, kdialog;  // script bodies
    Kind expected;
  };
  const std::vector<Case> cases = {
      {"cancelled: exit 1, nothing printed", recording_script(record, "", 1), std::nullopt, Kind::Cancelled},
      {"confirmed without a folder", recording_script(record, " \n", 0), std::nullopt, Kind::Cancelled},
      {"zenity fails otherwise: kdialog answers", "kill -SEGV $$\n", recording_script(record, "/chosen\n"),
       Kind::Chosen},
      {"a failing chooser and no other", "exit 5\n", std::nullopt, Kind::NoChooser},
      {"no chooser at all", std::nullopt, std::nullopt, Kind::NoChooser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(bin / "zenity");
    std::filesystem::remove(bin / "kdialog");
    if (c.zenity) write_script(bin / "zenity", *c.zenity);
    if (c.kdialog) write_script(bin / "kdialog", *c.kdialog);
    const FolderChoice choice = choose_folder();
    EXPECT_EQ(choice.kind, c.expected);
    if (c.expected == Kind::Chosen) { EXPECT_EQ(choice.folder, "/chosen"); }
  }
}

// Until the chooser's answer is there; two minutes only a hang takes.
// Until `done` holds; two minutes only a hang takes.
void wait_until(const std::function<bool()>& done) {
  // Running out of time is not reported here; the caller's next check has to fail instead.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
}

std::optional<FolderChoice> answer_of(FolderAsk& ask, int asker) {
  wait_until([&] { return !folder_chooser_open(ask); });
  return take_folder_answer(ask, asker);
}

// A zenity stand-in in `dir`/bin, the only folder on PATH while the result lives: it
// runs `first`, waits until `latch` exists (at most two minutes) and prints `folder`.
ScopedEnv waiting_chooser(const std::filesystem::path& dir, const std::string& first,
                          const std::filesystem::path& latch, const std::string& folder) {
  // The folder becomes part of printf's format, so it must not contain percent signs, backslashes
  // or single quotes.
  std::filesystem::create_directories(dir / "bin");
  write_script(dir / "bin" / "zenity", first + "\nn=0; while [ ! -f '" + latch.string() +
                                           "' ] && [ $n -lt 6000 ]; do sleep 0.02; n=$((n+1)); done\nprintf '" +
                                           folder + "\\n'\n");
  return ScopedEnv("PATH", (dir / "bin").string());
}

// The window's chooser runs on a thread of its own: one at a time, its answer for the
// caller that asked only.
TEST(FolderChooser, OneAtATimeAndItsAnswerForTheAskerOnly) {
  test::TempDir dir;
  const auto latch = dir.path() / "latch";
  const ScopedEnv path = waiting_chooser(dir.path(), ":", latch, "/chosen");
  FolderAsk ask;
  ASSERT_TRUE(ask_for_folder(ask, 1));
  EXPECT_TRUE(folder_chooser_open(ask)) << "the press returns while the chooser is open";
  EXPECT_FALSE(ask_for_folder(ask, 2)) << "a second asks nothing";
  EXPECT_EQ(take_folder_answer(ask, 1), std::nullopt) << "no answer yet";
  // Creating the latch lets the script leave its loop and print the folder.
  write_bytes(latch, "go");
  wait_until([&] { return !folder_chooser_open(ask); });
  EXPECT_EQ(take_folder_answer(ask, 2), std::nullopt) << "another caller's answer is not taken";
  // The chooser has closed by now, but the ask stays busy until its own asker takes the answer.
  // Open and busy therefore differ in this span.
  EXPECT_TRUE(folder_chooser_busy(ask));
  const std::optional<FolderChoice> answer = take_folder_answer(ask, 1);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, FolderChoice::Kind::Chosen);
  EXPECT_EQ(answer->folder, "/chosen");
  EXPECT_FALSE(folder_chooser_busy(ask));
  // The latch still exists, so this second chooser answers without waiting.
  EXPECT_TRUE(ask_for_folder(ask, 2)) << "once taken, the next may ask";
  EXPECT_EQ(answer_of(ask, 2)->folder, "/chosen");
}

// At the program's end a chooser still open is closed, not left without a window.
TEST(FolderChooserAtExit, AChooserStillOpenIsClosed) {
  test::TempDir dir;
  const auto started = dir.path() / "started";
  const ScopedEnv path = waiting_chooser(dir.path(), "echo $$ > '" + started.string() + "'", dir.path() / "never", "/late");
  FolderAsk ask;
  ASSERT_TRUE(ask_for_folder(ask, 1));
  // The script writes this file as its first act. Waiting for it makes sure that a running chooser
  // is there to be closed; the latch named "never" is not created, so the script does not get its
  // answer out first.
  wait_until([&] { return std::filesystem::exists(started); });
  close_folder_choosers();
  const std::optional<FolderChoice> answer = answer_of(ask, 1);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, FolderChoice::Kind::NoChooser) << "closed, it chose nothing";
}

TEST(FolderPicker, ReadsThePrintedText) {
  test::TempDir dir;
  write_bytes(dir.path() / "pilot.korva", "x");
  // Blanks and line ends are cut at both ends only, so inner spaces stay. A path to an existing
  // file gives its folder, while a path that does not exist is kept whole, even one that looks
  // like a file. The byte FF is not valid UTF-8 and turns into the replacement character, EF BF
  // BD. Text with nothing but blanks gives no folder.
  const std::vector<std::pair<std::string, std::optional<std::filesystem::path>>> cases = {
      {"/home/pilot/Chatlogs\n", "/home/pilot/Chatlogs"},
      {"  /home/pilot/EVE logs \r\n", "/home/pilot/EVE logs"},
      {"/not/there/file.txt\n", "/not/there/file.txt"},
      {(dir.path() / "pilot.korva").string() + "\n", dir.path()},
      {"/home/\xFFpilot\n", "/home/\xEF\xBF\xBDpilot"},
      {"", std::nullopt},
      {" \n\t\n", std::nullopt},
  };
  for (const auto& [printed, expected] : cases) EXPECT_EQ(folder_from_chooser_output(printed), expected) << printed;
}


}  // namespace
}  // namespace korva
