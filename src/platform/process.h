// Starting other programs: always with a fixed argument list and never through a
// shell, so no text we pass can change what runs.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The executable file that `name` names: a name holding a '/' is taken as it stands,
// a bare name is looked up in the folders of PATH in their order (empty entries are
// skipped). Nothing when no executable regular file is found.
std::optional<std::filesystem::path> find_program(std::string_view name);

struct ProgramOutput {
  int exit_code = -1;  // -1 when the program ended through a signal
  std::string standard_output;
};

// Told a child's process id once it runs (`running` true) and again right before it
// is reaped (false): until then the id names that child and no other process.
using ChildWatch = std::function<void(int pid, bool running)>;

// Runs `program` with `arguments` (argv[0] is the program's path), its standard input
// and standard error on /dev/null, waits until it has ended and returns what it wrote
// to standard output (at most max_output_bytes are kept; the rest is read and
// dropped). Nothing when the program cannot be started.
std::optional<ProgramOutput> run_program(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         std::size_t max_output_bytes = 1 << 20, const ChildWatch& watch = {});

// Starts `program` with `arguments`, every standard stream on /dev/null, without
// waiting for it (the child is reaped in the background). False when it cannot start.
bool launch_program(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace korva
