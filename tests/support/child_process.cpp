// The one place where the tests touch the operating system's process
// interface. POSIX systems use fork and execve; Windows uses CreateProcessW,
// handing the child its three standard streams as inherited handles. By
// default both branches redirect the child's output streams into files
// rather than pipes, so that a child writing a lot can never block on a full
// pipe; a pipe or a pseudo-terminal, when asked for, is read while the child
// runs, for the same reason.

#include "child_process.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include "windows_api.hpp"

#include <thread>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <string_view>

extern char** environ;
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

/// One of the child's two output streams, as this side sees it.
struct Capture {
    StreamTarget target = StreamTarget::File;
    std::filesystem::path file;  // File: where the child's stream goes
    std::string bytes;           // what the child wrote, once it has ended
};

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

/// The whole command line for `program` and `arguments`. The program's own
/// name is read up to its closing quote, with no escapes, and a file name
/// holds no quote.
std::wstring command_line_for(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::wstring command_line = L'"' + program.wstring() + L'"';
    for (const std::string& argument : arguments) {
        append_argument(command_line, from_utf8(argument));
    }
    return command_line;
}

/// A handle closed when it goes out of scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void reset(HANDLE handle = nullptr)
    {
        if (valid()) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }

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

/// Where one output stream of the child goes: the handle that the child
/// inherits, and for a pipe the end that this side reads, on a thread of
/// its own so that neither stream can block the other.
class OutputChannel {
public:
    explicit OutputChannel(Capture& capture) : capture_(capture)
    {
        if (capture.target == StreamTarget::File) {
            child_end_.reset(open_inheritable(capture.file, GENERIC_WRITE, CREATE_ALWAYS));
            return;
        }
        if (capture.target != StreamTarget::Pipe) {
            throw std::invalid_argument("Windows has no pseudo-terminals; see run_on_console");
        }
        SECURITY_ATTRIBUTES inherit{};
        inherit.nLength = sizeof inherit;
        inherit.bInheritHandle = TRUE;
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (CreatePipe(&read_end, &write_end, &inherit, 0) == 0) {
            throw std::runtime_error(windows_error("cannot make a pipe", GetLastError()));
        }
        parent_end_.reset(read_end);
        child_end_.reset(write_end);
        // Only the child's end may reach the child.
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    }
    OutputChannel(const OutputChannel&) = delete;
    OutputChannel& operator=(const OutputChannel&) = delete;
    ~OutputChannel() { finish(); }

    bool valid() const { return child_end_.valid(); }
    HANDLE child_end() const { return child_end_.get(); }

    /// Once the child has its copy: this side lets go of the child's end, so
    /// that the pipe ends when the child does, and starts reading.
    void start_reading()
    {
        child_end_.reset();
        if (parent_end_.valid()) {
            reader_ = std::thread([this] {
                char buffer[4096];
                DWORD got = 0;
                while (ReadFile(parent_end_.get(), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
                    capture_.bytes.append(buffer, got);
                }
            });
        }
    }

    /// Waits until everything the child wrote has been read.
    void finish()
    {
        child_end_.reset();
        if (reader_.joinable()) {
            reader_.join();
        }
    }

private:
    Capture& capture_;
    OwnedHandle child_end_;
    OwnedHandle parent_end_;
    std::thread reader_;
};

/// Waits for `process` to end and gives its exit status.
int wait_for(const std::filesystem::path& program, HANDLE process)
{
    DWORD exit_code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || GetExitCodeProcess(process, &exit_code) == 0) {
        throw std::runtime_error(windows_error("cannot wait for " + program.string(), GetLastError()));
    }
    return static_cast<int>(exit_code);
}

int start_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir, const ProcessOptions& options,
                   Capture& out_capture, Capture& err_capture)
{
    if (!options.environment.empty()) {
        throw std::invalid_argument("run_process sets no environment on Windows");
    }
    if (options.user_id >= 0) {
        throw std::invalid_argument("run_process runs no child as another user on Windows");
    }
    if (options.address_space_limit != 0) {
        throw std::invalid_argument("run_process sets no limit of address space on Windows");
    }
    const OwnedHandle in(open_inheritable("NUL", GENERIC_READ, OPEN_EXISTING));
    OutputChannel out(out_capture);
    OutputChannel err(err_capture);
    if (!in.valid() || !out.valid() || !err.valid()) {
        throw std::runtime_error(windows_error("cannot open the capture files", GetLastError()));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.child_end();
    startup.hStdError = err.child_end();
    PROCESS_INFORMATION process{};
    // The program is named explicitly, so no search along PATH can pick
    // another; CreateProcessW may write into the command line, hence the
    // copy in a buffer of its own.
    const std::wstring program_name = program.wstring();
    std::wstring command_line = command_line_for(program, arguments);
    const std::wstring dir_text = std::filesystem::absolute(working_dir).wstring();
    if (start_process(program_name.c_str(), command_line.data(), TRUE, CREATE_NO_WINDOW, dir_text.c_str(), &startup,
                      &process) == 0) {
        throw std::runtime_error(windows_error("cannot start " + program.string(), GetLastError()));
    }
    const OwnedHandle child(process.hProcess);
    const OwnedHandle child_thread(process.hThread);
    out.start_reading();
    err.start_reading();
    const int exit_code = wait_for(program, child.get());
    out.finish();
    err.finish();
    return exit_code;
}

/// The attribute list that puts a child on a pseudo console.
class PseudoConsoleAttribute {
public:
    explicit PseudoConsoleAttribute(HPCON console)
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (InitializeProcThreadAttributeList(list(), 1, 0, &size) == 0 ||
            UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console, sizeof console,
                                      nullptr, nullptr) == 0) {
            throw std::runtime_error(windows_error("cannot attach a pseudo console", GetLastError()));
        }
    }
    PseudoConsoleAttribute(const PseudoConsoleAttribute&) = delete;
    PseudoConsoleAttribute& operator=(const PseudoConsoleAttribute&) = delete;
    ~PseudoConsoleAttribute() { DeleteProcThreadAttributeList(list()); }

    LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    std::vector<unsigned char> storage_;
};

#else

/// A descriptor closed when it goes out of scope.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

std::runtime_error system_error(const std::string& what, int error)
{
    return std::runtime_error(what + ": " + std::strerror(error));
}

/// Where one output stream of the child goes. For a pipe or a terminal the
/// child's end becomes its stream and this side reads the other end. Both
/// ends are closed on exec: only the copies made onto 1 and 2 reach the
/// program.
struct OutputChannel {
    explicit OutputChannel(const Capture& capture) : target(capture.target), file(capture.file.string())
    {
        int ends[2];
        if (target == StreamTarget::Pipe) {
            if (pipe(ends) != 0) {
                throw system_error("pipe", errno);
            }
            parent_end.reset(ends[0]);
            child_end.reset(ends[1]);
        } else if (target == StreamTarget::Terminal) {
            if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) {
                throw system_error("openpty", errno);
            }
            parent_end.reset(ends[0]);
            child_end.reset(ends[1]);
            // Bytes pass as written (see ProcessOptions).
            termios settings{};
            if (tcgetattr(child_end.get(), &settings) != 0) {
                throw system_error("tcgetattr", errno);
            }
            settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            if (tcsetattr(child_end.get(), TCSANOW, &settings) != 0) {
                throw system_error("tcsetattr", errno);
            }
        }
        for (const int fd : {parent_end.get(), child_end.get()}) {
            if (fd >= 0) {
                fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }
    }

    StreamTarget target;
    std::string file;  // File: the capture file, prepared before fork
    OwnedFd child_end;
    OwnedFd parent_end;
};

/// Reads every channel's end until the child's side has gone: the end of
/// the file for a pipe; for a terminal, the error EIO once no process holds
/// its other side any more. Both are read as data comes, so that a child
/// writing much to one stream never waits for the other to be read.
void read_until_closed(OutputChannel& out, OutputChannel& err, Capture& out_capture, Capture& err_capture)
{
    struct Reading {
        OutputChannel& channel;
        Capture& capture;
    };
    Reading readings[] = {{out, out_capture}, {err, err_capture}};
    for (;;) {
        pollfd polled[2];
        Reading* polled_reading[2];
        nfds_t count = 0;
        for (Reading& reading : readings) {
            if (reading.channel.parent_end.get() >= 0) {
                polled[count] = {reading.channel.parent_end.get(), POLLIN, 0};
                polled_reading[count] = &reading;
                ++count;
            }
        }
        if (count == 0) {
            return;
        }
        if (poll(polled, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw system_error("poll", errno);
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (polled[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                polled_reading[i]->capture.bytes.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                polled_reading[i]->channel.parent_end.reset();
            }
        }
    }
}

/// The inherited environment with `settings` (NAME=value) in place of any
/// entries of the same names.
std::vector<std::string> child_environment(const std::vector<std::string>& settings)
{
    const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const std::string& setting : settings) {
            replaced = replaced || name_of(setting) == name_of(*entry);
        }
        if (!replaced) {
            entries.emplace_back(*entry);
        }
    }
    entries.insert(entries.end(), settings.begin(), settings.end());
    return entries;
}

/// Pointers to the words, ending in a null pointer, as execve takes them.
std::vector<char*> pointers_to(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

/// In the child, between fork and execve: makes `channel` the stream `fd`.
bool connect(const OutputChannel& channel, int fd)
{
    if (channel.target != StreamTarget::File) {
        return dup2(channel.child_end.get(), fd) >= 0;
    }
    // O_CLOEXEC keeps the original out of the program; dup2 gives the copy
    // on fd no such flag.
    const int file_fd = open(channel.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return file_fd >= 0 && dup2(file_fd, fd) >= 0;
}

/// In the child, between fork and execve: limits the address space to
/// `bytes` if it is not 0.
bool limit_address_space(std::uint64_t bytes)
{
    if (bytes == 0) {
        return true;
    }
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

/// In the child, between fork and execve: becomes the user `user_id` if it
/// is not -1.
bool become_user(int user_id)
{
    if (user_id < 0) {
        return true;
    }
    const auto id = static_cast<uid_t>(user_id);
    return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(id)) == 0 && setuid(id) == 0;
}

int start_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir, const ProcessOptions& options,
                   Capture& out_capture, Capture& err_capture)
{
    // Everything the child needs is prepared before fork: in between fork
    // and execve the child makes nothing but system calls.
    const std::vector<std::string>& environment = options.environment;
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = pointers_to(words);
    std::vector<std::string> environment_entries = child_environment(environment);
    const std::vector<char*> envp = pointers_to(environment_entries);
    const std::string dir_text = working_dir.string();
    OutputChannel out(out_capture);
    OutputChannel err(err_capture);

    // The child reports a failure to start through this pipe; a successful
    // execve closes the pipe's write end, so the parent reads nothing.
    int report[2];
    if (pipe(report) != 0) {
        throw system_error("pipe", errno);
    }
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);

    const pid_t pid = fork();
    if (pid < 0) {
        const int fork_errno = errno;
        close(report[0]);
        close(report[1]);
        throw system_error("fork", fork_errno);
    }
    if (pid == 0) {
        const int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in_fd >= 0 && dup2(in_fd, 0) >= 0 && connect(out, 1) && connect(err, 2) &&
            chdir(dir_text.c_str()) == 0 && become_user(options.user_id) &&
            limit_address_space(options.address_space_limit)) {
            execve(argv[0], argv.data(), envp.data());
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

    // This side's copies of the child's ends go, so that each pipe or
    // terminal ends with the child.
    out.child_end.reset();
    err.child_end.reset();
    read_until_closed(out, err, out_capture, err_capture);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw system_error("waitpid", errno);
        }
    }
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        throw system_error("cannot start " + words[0], child_errno);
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

std::ostream& operator<<(std::ostream& stream, StreamTarget target)
{
    switch (target) {
    case StreamTarget::File: return stream << "file";
    case StreamTarget::Pipe: return stream << "pipe";
    case StreamTarget::Terminal: return stream << "terminal";
    }
    return stream << "target " << static_cast<int>(target);
}

unsigned ansi_code_page()
{
#ifdef _WIN32
    return GetACP();
#else
    return 0;
#endif
}

std::filesystem::path stdout_capture_file(const std::filesystem::path& capture_dir)
{
    return capture_dir / "stdout.bin";
}

ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& working_dir, const std::filesystem::path& capture_dir,
                          const ProcessOptions& options)
{
    // The child starts elsewhere, so a relative program name would be
    // looked up from the wrong folder.
    const std::filesystem::path program_path = std::filesystem::absolute(program);
    Capture out{options.stdout_target, stdout_capture_file(capture_dir), {}};
    Capture err{options.stderr_target, capture_dir / "stderr.bin", {}};

    ProcessResult result;
    result.exit_code = start_and_wait(program_path, arguments, working_dir, options, out, err);
    for (Capture* capture : {&out, &err}) {
        if (capture->target == StreamTarget::File) {
            capture->bytes = read_whole_file(capture->file);
        }
    }
    result.stdout_bytes = std::move(out.bytes);
    result.stderr_bytes = std::move(err.bytes);
    return result;
}

#ifdef _WIN32

// The child runs under a console host of the tests' own, itself on a
// pseudo console: the host opens the console's screen and hands it to the
// program as both its output streams (a process on a pseudo console does
// not get it as its standard handles everywhere: under Wine they stay
// empty), sets the code page, and reads back the screen when the program
// has ended. What the pseudo console sends this side, its rendering of the
// screen, is read only so that it never waits on a full pipe.
ConsoleResult run_on_console(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& working_dir, const std::filesystem::path& capture_dir,
                             unsigned code_page)
{
    const std::filesystem::path command_file = capture_dir / "command.txt";
    const std::filesystem::path screen_file = capture_dir / "screen.txt";
    {
        const std::wstring command_line = command_line_for(std::filesystem::absolute(program), arguments);
        std::ofstream stream(command_file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(command_line.data()),
                     static_cast<std::streamsize>(command_line.size() * sizeof(wchar_t)));
        if (!stream) {
            throw std::runtime_error("cannot write " + command_file.string());
        }
    }

    HANDLE input_read = nullptr;
    HANDLE input_write = nullptr;
    HANDLE output_read = nullptr;
    HANDLE output_write = nullptr;
    if (CreatePipe(&input_read, &input_write, nullptr, 0) == 0) {
        throw std::runtime_error(windows_error("cannot make a pipe", GetLastError()));
    }
    OwnedHandle console_input(input_read);
    const OwnedHandle keyboard(input_write);
    if (CreatePipe(&output_read, &output_write, nullptr, 0) == 0) {
        throw std::runtime_error(windows_error("cannot make a pipe", GetLastError()));
    }
    const OwnedHandle rendering(output_read);
    OwnedHandle console_output(output_write);

    // Wide enough for the longest line without wrapping.
    constexpr COORD SIZE{160, 50};
    HPCON console = nullptr;
    const HRESULT made = CreatePseudoConsole(SIZE, console_input.get(), console_output.get(), 0, &console);
    if (made != S_OK) {
        throw std::runtime_error(windows_error("cannot make a pseudo console", static_cast<DWORD>(made)));
    }
    // The pseudo console holds copies of its ends.
    console_input.reset();
    console_output.reset();
    std::thread drain([&rendering] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(rendering.get(), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
            // The screen itself is read by the host.
        }
    });

    PseudoConsoleAttribute attribute(console);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attribute.list();
    const std::filesystem::path host_program = std::filesystem::absolute(TORVIK_CONSOLE_HOST);
    std::wstring host_line = command_line_for(host_program, {});
    append_argument(host_line, std::to_wstring(code_page));
    append_argument(host_line, std::filesystem::absolute(command_file).wstring());
    append_argument(host_line, std::filesystem::absolute(screen_file).wstring());
    const std::wstring dir_text = std::filesystem::absolute(working_dir).wstring();
    PROCESS_INFORMATION process{};
    const BOOL started = start_process(nullptr, host_line.data(), FALSE, EXTENDED_STARTUPINFO_PRESENT,
                                       dir_text.c_str(), &startup.StartupInfo, &process);
    const DWORD start_error = GetLastError();
    ConsoleResult result;
    if (started != 0) {
        const OwnedHandle host(process.hProcess);
        const OwnedHandle host_thread(process.hThread);
        result.exit_code = wait_for(host_program, host.get());
    }
    ClosePseudoConsole(console);
    drain.join();
    if (started == 0) {
        throw std::runtime_error(windows_error("cannot start the console host", start_error));
    }
    result.screen = read_whole_file(screen_file);
    if (result.exit_code == CONSOLE_HOST_FAILED) {
        throw std::runtime_error("console host: " + result.screen);
    }
    return result;
}

bool running_under_wine()
{
    // Wine's own ntdll has an export that Windows' lacks.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#endif

}  // namespace torvik::test
