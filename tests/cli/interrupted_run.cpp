// A stand-in for a user who stops a run halfway: it starts a program, waits
// until the program has written to its output file (until the file, or the
// private file that the tool writes beside it, is larger than the two were
// before the start), and then interrupts it the way a user would.
//
//   interrupted_run EVENT OUTPUT PROGRAM [ARGUMENT...]
//
// EVENT on POSIX: INT, TERM, HUP, QUIT, XFSZ or KILL, the signal sent; or IGNORED_HUP, which
// starts the program with SIGHUP ignored, as nohup does, and then sends it
// SIGHUP. On Windows: CTRL_C, CTRL_BREAK or CLOSE, the console event, which
// is delivered as Windows itself delivers it, on a new thread in the
// program that runs its console control routine.
//
// The program's console streams are this one's own. On Windows the
// ARGUMENTs are joined into its command line as they are, so none may hold
// a blank or a quote.
//
// Exit status: the program's own; on POSIX 128 plus the number of the
// signal that ended it, as a shell reports it; 125 if the program ended
// before it wrote to OUTPUT; 126 if it could not be started or interrupted.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int ENDED_BEFORE_WRITING = 125;
constexpr int NOT_RUN = 126;

/// What `output` holds, and the private files beside it that the tool
/// writes it by (".torvik-" ... ".tmp"): their sizes together, 0 where
/// there are none.
std::uintmax_t size_of(const std::filesystem::path& output)
{
    std::error_code unknown;
    std::uintmax_t size = std::filesystem::file_size(output, unknown);
    size = unknown ? 0 : size;
    std::filesystem::path folder = output.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, unknown)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".torvik-") && name.ends_with(".tmp")) {
            const std::uintmax_t private_size = entry.file_size(unknown);
            size += unknown ? 0 : private_size;
        }
    }
    return size;
}

void pause_briefly()
{
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

int ended_before_writing()
{
    std::fputs("interrupted_run: the program ended before it wrote to its output\n", stderr);
    return ENDED_BEFORE_WRITING;
}

}  // namespace

#ifdef _WIN32

#include "windows_api.hpp"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        return NOT_RUN;
    }
    const std::wstring event_name = argv[1];
    DWORD event = 0;
    if (event_name == L"CTRL_C") {
        event = CTRL_C_EVENT;
    } else if (event_name == L"CTRL_BREAK") {
        event = CTRL_BREAK_EVENT;
    } else if (event_name == L"CLOSE") {
        event = CTRL_CLOSE_EVENT;
    } else {
        return NOT_RUN;
    }
    const std::filesystem::path output = argv[2];
    const std::uintmax_t size_before = size_of(output);
    const std::wstring program = std::filesystem::absolute(argv[3]).wstring();
    std::wstring command_line = L'"' + program + L'"';
    for (int i = 4; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument.empty() || argument.find_first_of(L" \t\"") != std::wstring::npos) {
            return NOT_RUN;
        }
        command_line += L' ' + argument;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started =
        start_process(program.c_str(), command_line.data(), TRUE, CREATE_NO_WINDOW, nullptr, &startup, &process);
    if (started == 0) {
        return NOT_RUN;
    }
    CloseHandle(process.hThread);
    while (size_of(output) <= size_before) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            return ended_before_writing();
        }
        pause_briefly();
    }
    // kernel32 lies at the same address in every process of a session, so
    // its routine's address here is its address in the program too.
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    const HANDLE thread = routine == nullptr ? nullptr
                                             : CreateRemoteThread(process.hProcess, nullptr, 0, routine,
                                                                  reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)),
                                                                  0, nullptr);
    if (thread == nullptr) {
        TerminateProcess(process.hProcess, NOT_RUN);
        return NOT_RUN;
    }
    CloseHandle(thread);
    DWORD exit_code = NOT_RUN;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    return static_cast<int>(exit_code);
}

#else

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4) {
        return NOT_RUN;
    }
    const std::string event_name = argv[1];
    int signal_number = 0;
    const bool hangup_ignored = event_name == "IGNORED_HUP";
    if (event_name == "INT") {
        signal_number = SIGINT;
    } else if (event_name == "TERM") {
        signal_number = SIGTERM;
    } else if (event_name == "HUP" || hangup_ignored) {
        signal_number = SIGHUP;
    } else if (event_name == "QUIT") {
        signal_number = SIGQUIT;
    } else if (event_name == "XFSZ") {
        signal_number = SIGXFSZ;
    } else if (event_name == "KILL") {
        signal_number = SIGKILL;
    } else {
        return NOT_RUN;
    }
    const std::filesystem::path output = argv[2];
    const std::uintmax_t size_before = size_of(output);

    const pid_t pid = fork();
    if (pid < 0) {
        return NOT_RUN;
    }
    if (pid == 0) {
        if (hangup_ignored) {
            signal(SIGHUP, SIG_IGN);  // kept across execv
        }
        execv(argv[3], argv + 3);
        _exit(NOT_RUN);
    }
    int status = 0;
    while (size_of(output) <= size_before) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return ended_before_writing();
        }
        pause_briefly();
    }
    if (kill(pid, signal_number) != 0) {
        return NOT_RUN;
    }
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return NOT_RUN;
        }
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

#endif
