// The guarded output on POSIX systems, and the answer to signals that stop
// the run. What it guarantees:
// - from the moment the output is opened (if the run made it) or writing
//   begins (if it was there before), every signal that would end the
//   process removes the output before the process ends by that signal, as
//   does a run that fails;
// - a signal that the caller set to be ignored stays ignored, and SIGXFSZ
//   is ignored, so that the file-size limit fails a write as a full disk
//   does;
// - the signal handler sees the guard whole, never halfway through a
//   change: every change is made with the stop signals blocked, and the
//   handler uses async-signal-safe calls alone;
// - nothing is removed unless the output's name still leads to the very
//   file that the run opened.
#include "guarded_output.hpp"
#include "platform_posix.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::app::platform {

namespace {

using posix::descriptor_of;

// The signals that end a process by default, SIGKILL and SIGSTOP aside,
// which no program can catch, and SIGXFSZ, which the run ignores: the
// file-size limit then makes a write fail as a full disk does.
constexpr int STOP_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
    SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGSTKFLT, SIGIO, SIGPWR,  // elsewhere they are ignored by default, or not there at all
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

/// Every signal that ends the process by default, real-time ones included.
sigset_t stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : STOP_SIGNALS) {
        sigaddset(&signals, signal_number);
    }
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        sigaddset(&signals, signal_number);
    }
#endif
    return signals;
}

/// The stop signals wait while it lives, so that the guard below never
/// changes under the handler's feet: the handler sees it as it was before
/// a change or after it, whole.
class StopsHeld {
public:
    StopsHeld()
    {
        const sigset_t signals = stop_signals();
        sigprocmask(SIG_BLOCK, &signals, &previous_);
    }
    ~StopsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_;
};

// The guarded output. Changed only while the stop signals are held (or in
// the handler, which they cannot interrupt), so the handler reads it whole.
struct Guard {
    bool active = false;    // an output is guarded
    bool removing = false;  // a failed or stopped run removes it
    int descriptor = -1;    // open, or -1 once closed
    dev_t device = 0;       // its identity, which its name must still lead to
    ino_t inode = 0;
    std::string name;       // the name it is removed by
};
Guard guard;

/// Removes the guarded output if the run must not leave it: emptied first
/// while still open, so that another hard link never shows a partial file,
/// then unlinked, if its name still leads to the very file (someone may
/// have put another there meanwhile). Only async-signal-safe calls.
void remove_if_due()
{
    if (!guard.active || !guard.removing) {
        return;
    }
    if (guard.descriptor >= 0) {
        [[maybe_unused]] const int emptied = ftruncate(guard.descriptor, 0);
    }
    struct stat named {};
    if (lstat(guard.name.c_str(), &named) == 0 && named.st_dev == guard.device && named.st_ino == guard.inode) {
        unlink(guard.name.c_str());
    }
}

/// Removes the output if it is due, then ends the process by the signal's
/// own default action, so that whoever started the run sees it ended by
/// that signal (a shell reports 128 plus its number). The other stop
/// signals wait meanwhile.
void on_stop_signal(int signal_number)
{
    remove_if_due();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    raise(signal_number);
}

/// Sets up the answer to stops from outside, once, before any output is
/// opened: every stop signal removes the guarded output if it is due and
/// then ends the process as the signal would. One that the caller set to
/// be ignored (nohup, a shell starting a background job) stays ignored: the
/// caller meant the run to go on through it.
void prepare_for_stops()
{
    static const bool prepared = [] {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        action.sa_mask = stop_signals();
        const auto take = [&action](int signal_number) {
            struct sigaction previous {};
            if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
                sigaction(signal_number, &action, nullptr);
            }
        };
        for (const int signal_number : STOP_SIGNALS) {
            take(signal_number);
        }
#ifdef SIGRTMIN
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            take(signal_number);
        }
#endif
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
        return true;
    }();
    static_cast<void>(prepared);
}

/// The name that removes the file opened as `path`: the path itself, or
/// where a symbolic link leads, since the link is not what was written.
std::string removal_name(const std::filesystem::path& path)
{
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        if (char* const target = realpath(path.c_str(), nullptr)) {
            std::string resolved = target;
            std::free(target);
            return resolved;
        }
    }
    return path.native();
}

/// Opens the output without waiting, and says whether it made the file.
/// Made only where nothing is: an exclusive creation first, then the file
/// that is there; and where that is a symbolic link leading nowhere, the
/// file it names is made.
int open_output_descriptor(const std::filesystem::path& path, bool& created)
{
    constexpr int FLAGS = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // No O_TRUNC: the file is emptied only once writing begins.
    int output = open(path.c_str(), FLAGS | O_CREAT | O_EXCL, 0666);
    created = output >= 0;
    if (output < 0 && errno == EEXIST) {
        output = open(path.c_str(), FLAGS);
        if (output < 0 && errno == ENOENT) {
            output = open(path.c_str(), FLAGS | O_CREAT, 0666);
            created = output >= 0;
        }
    }
    return output;
}

}  // namespace

OpenedOutput open_output(const std::filesystem::path& path)
{
    prepare_for_stops();
    // Held from before the file exists until it is guarded: a stop in
    // between would otherwise leave a file that the run made.
    const StopsHeld held;
    bool created = false;
    const int output = open_output_descriptor(path, created);
    if (output < 0) {
        // ENXIO: a FIFO that no one reads, which would otherwise wait.
        return {};
    }
    struct stat info {};
    if (!posix::wait_from_now_on(output) || fstat(output, &info) != 0) {
        close(output);
        if (created) {
            unlink(path.c_str());
        }
        return {};
    }
    const bool regular = S_ISREG(info.st_mode);
    if (regular) {
        guard.name = removal_name(path);
        guard.device = info.st_dev;
        guard.inode = info.st_ino;
        guard.descriptor = output;
        guard.removing = created;
        guard.active = true;
    }
    return {output, regular};
}

bool begin_writing_guarded()
{
    int descriptor = -1;
    {
        // Marked first: a stop from here on finds the file emptied, or
        // empties it itself, and removes it.
        const StopsHeld held;
        guard.removing = true;
        descriptor = guard.descriptor;
    }
    return ftruncate(descriptor, 0) == 0 && lseek(descriptor, 0, SEEK_SET) == 0;
}

bool finish_guarded()
{
    int descriptor = -1;
    {
        const StopsHeld held;
        descriptor = guard.descriptor;
        guard.descriptor = -1;  // the number may be given to another file once closed
    }
    return close_file(descriptor);
}

void keep_guarded()
{
    const StopsHeld held;
    if (guard.descriptor >= 0) {
        close_file(guard.descriptor);
    }
    guard = Guard{};
}

void discard_guarded()
{
    const StopsHeld held;
    remove_if_due();
    if (guard.descriptor >= 0) {
        close_file(guard.descriptor);
    }
    guard = Guard{};
}

}  // namespace torvik::app::platform
