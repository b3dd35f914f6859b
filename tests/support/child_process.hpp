// Running a program as a child process, the way a user's shell would but
// without one: the arguments reach the program exactly as given (on POSIX
// as the very bytes, on Windows as the same UTF-8 characters in the UTF-16
// of its command line), and its two console streams are captured byte for
// byte, each from a file, a pipe or a terminal, as a user's redirections,
// pipes and terminal window would have them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace torvik::test {

/// What a finished child process left behind.
struct ProcessResult {
    int exit_code = -1;        // exit status; on POSIX, minus the signal number if a signal ended it;
                               // on Windows, a crash gives its exception code (negative as an int)
    std::string stdout_bytes;  // everything it wrote to standard output
    std::string stderr_bytes;  // everything it wrote to standard error
};

/// What the child's standard output or standard error is connected to.
enum class StreamTarget {
    File,      // a file in the capture folder, read back afterwards: a redirection to a log
    Pipe,      // a pipe, read while the child runs: `program | less`
    Terminal,  // a pseudo-terminal of the stream's own (POSIX only): a user's terminal window
};

/// The target's name, for test messages.
std::ostream& operator<<(std::ostream& stream, StreamTarget target);

/// How the child is started, beyond its program, arguments and folders.
///
/// A pseudo-terminal here passes the bytes on as they are written: its
/// output processing is turned off, so that what is captured is what the
/// program wrote. In its usual settings a terminal turns each line feed into
/// CR LF on its way to the screen; that is the terminal's doing, the same
/// for every program, and would only hide what the program itself wrote.
struct ProcessOptions {
    StreamTarget stdout_target = StreamTarget::File;
    StreamTarget stderr_target = StreamTarget::File;
    std::vector<std::string> environment;  // NAME=value settings that replace or add to the inherited
                                           // environment (POSIX only)
    int user_id = -1;  // POSIX only, and only for root: the child runs as this user ID, with a group ID
                       // of the same number and no other groups; the capture files are opened before
                       // the switch. -1 keeps this process's own.
    std::uint64_t address_space_limit = 0;  // POSIX only: the child's limit of address space in bytes
                                            // (RLIMIT_AS), from before it starts the program, as
                                            // `ulimit -v` sets it; 0 keeps this process's own
};

/// The ANSI code page of this process and of the children it starts, in
/// which Windows gives its arguments to a program that takes them narrow;
/// under Wine it follows the Unix locale. 0 on other systems.
unsigned ansi_code_page();

/// The file in `capture_dir` that a child's standard output goes to when
/// its target is a file: what a user's `> file` would name.
std::filesystem::path stdout_capture_file(const std::filesystem::path& capture_dir);

/// Runs `program` with `arguments` (the words after the program's name) and
/// waits for it to end. The child starts in `working_dir` and reads standard
/// input from the null device; standard output and standard error go where
/// `options` says, by default into two files in `capture_dir`. Throws
/// std::runtime_error if the program cannot be started, and
/// std::invalid_argument for an option that this platform does not have.
ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& working_dir, const std::filesystem::path& capture_dir,
                          const ProcessOptions& options = {});

#ifdef _WIN32

/// The exit status by which the console host behind run_on_console says
/// that it failed itself, with what went wrong in place of the screen.
inline constexpr int CONSOLE_HOST_FAILED = 250;

/// What a child left on the screen of a console of its own.
struct ConsoleResult {
    int exit_code = -1;  // as in ProcessResult
    std::string screen;  // UTF-8: each line of the screen up to the cursor's, without its
                         // trailing blanks, followed by a line feed
};

/// Runs `program` as run_process does, but with standard output and standard
/// error on a new console, headless, whose output code page is `code_page`,
/// and returns what the screen shows when the program has ended: the text as
/// the user would read it, whatever the program wrote it as. A character
/// two cells wide counts once.
ConsoleResult run_on_console(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& working_dir, const std::filesystem::path& capture_dir,
                             unsigned code_page);

/// Whether this program runs under Wine rather than on Windows itself.
bool running_under_wine();

#endif

}  // namespace torvik::test
