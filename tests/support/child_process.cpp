// The one place where the tests touch the operating system's process
// interface. POSIX systems use fork and execv; Windows uses _spawnv. Both
// branches redirect the child's standard streams into files rather than
// pipes, so that a child writing a lot can never block on a full pipe.

#include "child_process.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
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

// The child's C runtime splits its command line again; each argument is
// quoted so that it arrives whole, an empty one included.
std::string quote_argument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    std::size_t i = 0;
    for (;;) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (argument[i] == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted += argument[i];
        ++i;
    }
    quoted += '"';
    return quoted;
}

int start_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir, const std::filesystem::path& out_path,
                   const std::filesystem::path& err_path)
{
    std::vector<std::string> words{quote_argument(program)};
    for (const std::string& argument : arguments) {
        words.push_back(quote_argument(argument));
    }
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);

    // _spawnv hands the child this process's own standard streams, so they
    // are pointed at the capture files for the duration of the call.
    std::fflush(stdout);
    std::fflush(stderr);
    const int in_fd = _open("NUL", _O_RDONLY | _O_BINARY);
    const int out_fd = _open(out_path.string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
    const int err_fd = _open(err_path.string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) {
        throw std::runtime_error("cannot open the capture files");
    }
    const int saved[3] = {_dup(0), _dup(1), _dup(2)};
    _dup2(in_fd, 0);
    _dup2(out_fd, 1);
    _dup2(err_fd, 2);
    const std::filesystem::path previous_dir = std::filesystem::current_path();
    std::filesystem::current_path(working_dir);

    const std::intptr_t status = _spawnv(_P_WAIT, program.c_str(), argv.data());
    const int spawn_errno = errno;

    std::filesystem::current_path(previous_dir);
    for (int fd = 0; fd < 3; ++fd) {
        _dup2(saved[fd], fd);
        _close(saved[fd]);
    }
    _close(in_fd);
    _close(out_fd);
    _close(err_fd);
    if (status == -1) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawn_errno));
    }
    return static_cast<int>(status);
}

#else

int start_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir, const std::filesystem::path& out_path,
                   const std::filesystem::path& err_path)
{
    // Everything the child needs is prepared before fork: in between fork
    // and execv the child makes nothing but system calls.
    std::vector<std::string> words{program};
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
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(child_errno));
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

ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& working_dir, const std::filesystem::path& capture_dir)
{
    // The child starts elsewhere, so a relative program name would be
    // looked up from the wrong folder.
    const std::string program_text = std::filesystem::absolute(program).string();
    const std::filesystem::path out_path = capture_dir / "stdout.bin";
    const std::filesystem::path err_path = capture_dir / "stderr.bin";

    ProcessResult result;
    result.exit_code = start_and_wait(program_text, arguments, working_dir, out_path, err_path);
    result.stdout_bytes = read_whole_file(out_path);
    result.stderr_bytes = read_whole_file(err_path);
    return result;
}

}  // namespace torvik::test
