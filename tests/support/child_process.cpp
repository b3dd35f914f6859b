// The one place where the tests touch the operating system's process
// interface. POSIX systems use fork and execv; Windows uses CreateProcessW,
// handing the child its three standard streams as inherited handles. Both
// branches redirect the child's standard streams into files rather than
// pipes, so that a child writing a lot can never block on a full pipe.

#include "child_process.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace torvik::test {

namespace {

std::string read_whole_file(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot read captured output " + path.string());
    }
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32

/// Appends a blank and `argument` to a command line so that the child's C
/// runtime, splitting the line again into its argument vector, gets the
/// argument back exactly: a run of backslashes is literal unless a quote
/// follows it, when each backslash and the quote itself must be escaped by
/// a backslash. An argument is quoted whenever it is empty or holds a blank
/// or a quote, and a quoted one ends in a quote of its own.
void append_argument(std::wstring& command_line, const std::wstring& argument)
{
    command_line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        command_line += argument;
        return;
    }
    command_line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes in front of a quote are doubled, and the quote escaped.
        command_line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        command_line += c;
    }
    // The closing quote follows: backslashes before it are doubled too.
    command_line.append(2 * backslashes, L'\\');
    command_line += L'"';
}

/// The arguments are UTF-8 text, as every string of the tests is, and reach
/// the child as the same characters in UTF-16, the form in which Windows
/// hands over a command line: a program that takes it as UTF-16 (wmain)
/// sees every character, whatever the system's ANSI code page. A byte
/// sequence that is not UTF-8 arrives as U+FFFD, the replacement character.
std::wstring from_utf8(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

/// A handle closed when it goes out of scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle()
    {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::string windows_error(const std::string& what, DWORD error)
{
    return what + " (Windows error " + std::to_string(error) + ")";
}

/// A handle that the child inherits as one of its standard streams. The
/// capture files are written through the handle as they are: the child's
/// C runtime may translate line ends on its side, this side adds nothing.
HANDLE open_inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int start_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir, const std::filesystem::path& out_path,
                   const std::filesystem::path& err_path)
{
    // The program's own name is read up to its closing quote, with no
    // escapes, and a file name holds no quote.
    const std::wstring program_name = program.wstring();
    std::wstring command_line = L'"' + program_name + L'"';
    for (const std::string& argument : arguments) {
        append_argument(command_line, from_utf8(argument));
    }

    const OwnedHandle in(open_inheritable("NUL", GENERIC_READ, OPEN_EXISTING));
    const OwnedHandle out(open_inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS));
    const OwnedHandle err(open_inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS));
    if (!in.valid() || !out.valid() || !err.valid()) {
        throw std::runtime_error(windows_error("cannot open the capture files", GetLastError()));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    // The program is named explicitly, so no search along PATH can pick
    // another; CreateProcessW may write into the command line, hence the
    // copy in a buffer of its own.
    std::vector<wchar_t> line_buffer(command_line.begin(), command_line.end());
    line_buffer.push_back(L'\0');
    const std::wstring dir_text = std::filesystem::absolute(working_dir).wstring();
    if (CreateProcessW(program_name.c_str(), line_buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       dir_text.c_str(), &startup, &process) == 0) {
        throw std::runtime_error(windows_error("cannot start " + program.string(), GetLastError()));
    }
    const OwnedHandle child(process.hProcess);
    const OwnedHandle child_thread(process.hThread);

    DWORD exit_code = 0;
    if (WaitForSingleObject(child.get(), INFINITE) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(child.get(), &exit_code) == 0) {
        throw std::runtime_error(windows_error("cannot wait for " + program.string(), GetLastError()));
    }
    return static_cast<int>(exit_code);
}

#else

int start_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir, const std::filesystem::path& out_path,
                   const std::filesystem::path& err_path)
{
    // Everything the child needs is prepared before fork: in between fork
    // and execv the child makes nothing but system calls.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string dir_text = working_dir.string();
    const std::string out_text = out_path.string();
    const std::string err_text = err_path.string();

    // The child reports a failure to start through this pipe; a successful
    // execv closes the pipe's write end, so the parent reads nothing.
    int report[2];
    if (pipe(report) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);

    const pid_t pid = fork();
    if (pid < 0) {
        const int fork_errno = errno;
        close(report[0]);
        close(report[1]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(fork_errno));
    }
    if (pid == 0) {
        // O_CLOEXEC keeps the originals out of the program; dup2 gives the
        // copies on 0, 1 and 2 no such flag.
        const int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out_fd = open(out_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err_fd = open(err_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in_fd >= 0 && out_fd >= 0 && err_fd >= 0 && dup2(in_fd, 0) >= 0 && dup2(out_fd, 1) >= 0 &&
            dup2(err_fd, 2) >= 0 && chdir(dir_text.c_str()) == 0) {
            execv(argv[0], argv.data());
        }
        const int child_errno = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &child_errno, sizeof child_errno);
        _exit(127);
    }

    close(report[1]);
    int child_errno = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
    }
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        throw std::runtime_error("cannot start " + words[0] + ": " + std::strerror(child_errno));
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return -WTERMSIG(status);
    }
    return -1;
}

#endif

}  // namespace

unsigned ansi_code_page()
{
#ifdef _WIN32
    return GetACP();
#else
    return 0;
#endif
}

ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& working_dir, const std::filesystem::path& capture_dir)
{
    // The child starts elsewhere, so a relative program name would be
    // looked up from the wrong folder.
    const std::filesystem::path program_path = std::filesystem::absolute(program);
    const std::filesystem::path out_path = capture_dir / "stdout.bin";
    const std::filesystem::path err_path = capture_dir / "stderr.bin";

    ProcessResult result;
    result.exit_code = start_and_wait(program_path, arguments, working_dir, out_path, err_path);
    result.stdout_bytes = read_whole_file(out_path);
    result.stderr_bytes = read_whole_file(err_path);
    return result;
}

}  // namespace torvik::test
