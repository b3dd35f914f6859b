// Running a program as a child process, the way a user's shell would but
// without one: the arguments reach the program exactly as given (on POSIX
// as the very bytes, on Windows as the same UTF-8 characters in the UTF-16
// of its command line), and its two console streams are captured byte for
// byte.
#pragma once

#include <filesystem>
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

/// The ANSI code page of this process and of the children it starts, in
/// which Windows gives its arguments to a program that takes them narrow;
/// under Wine it follows the Unix locale. 0 on other systems.
unsigned ansi_code_page();

/// Runs `program` with `arguments` (the words after the program's name) and
/// waits for it to end. The child starts in `working_dir`, reads standard
/// input from the null device, and writes standard output and standard error
/// into two files in `capture_dir`, which are read back afterwards. Throws
/// std::runtime_error if the program cannot be started.
ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& working_dir, const std::filesystem::path& capture_dir);

}  // namespace torvik::test
