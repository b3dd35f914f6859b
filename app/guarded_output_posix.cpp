// The guarded output on POSIX systems, and the answer to signals that stop
// the run. Beside what guarded_output.hpp promises:
// - the folder of the final file is found link by link, each target looked
//   up from the folder of the link that names it, and held open: the
//   private file is made, renamed and removed relative to it, however long
//   the path to it, and even if it is renamed meanwhile;
// - every signal that ends a process by default and that the caller left
//   so removes the private file (or empties and dates an output written in
//   place) before the process ends by that signal; one that the caller
//   ignores (nohup) or handles (a program that embeds the files layer, as a
//   fuzzing engine does with SIGALRM) stays the caller's;
// - SIGXFSZ from the file-size limit fails the write, as a full disk does;
//   one sent by another process stops the run;
// - the handler sees the guard whole: what it reads changes only with the
//   stop signals held, and it makes async-signal-safe calls alone.
#include "guarded_output.hpp"
#include "platform_posix.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace torvik::app::platform {

namespace {

/// Calls `take` with every signal that ends a process by default, real-time
/// ones included, but SIGKILL and SIGSTOP, which no program can catch.
template <typename Take>
void for_each_stop_signal(Take take)
{
    for (const int signal_number : {
             SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
             SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
             SIGSTKFLT, SIGIO, SIGPWR,  // elsewhere they are ignored by default, or not there at all
#endif
#ifdef SIGEMT
             SIGEMT,
#endif
#ifdef SIGLOST
             SIGLOST,
#endif
         }) {
        take(signal_number);
    }
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        take(signal_number);
    }
#endif
}

const sigset_t& stop_signals()
{
    static const sigset_t signals = [] {
        sigset_t gathered;
        sigemptyset(&gathered);
        for_each_stop_signal([&gathered](int signal_number) { sigaddset(&gathered, signal_number); });
        return gathered;
    }();
    return signals;
}

/// The stop signals wait while it lives.
class StopsHeld {
public:
    StopsHeld() { sigprocmask(SIG_BLOCK, &stop_signals(), &previous_); }
    ~StopsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_;
};

// The guarded output. What the handler reads (`folder`, `file`,
// `private_name`, `in_place`, `writing`) changes only with the stop
// signals held.
struct Guard {
    int folder = -1;          // the folder of the final name, open; -1 where it is not known
    std::string name;         // the final name in that folder
    int existing = -1;        // the regular file under the name, as the run found it; -1 for none
    int file = -1;            // what the data goes to until it is closed: the private file, or `existing`
    char private_name[32] = {};  // the private file in `folder` (24 bytes); empty for none
    bool in_place = false;    // the data goes to `existing`, under its own name
    bool writing = false;     // in place: writing has begun, and a failure empties it
};
Guard guard;

// Told when a stop leaves an output written in place; from the handler.
UnremovedNote unremoved_note = nullptr;

/// What a failed or stopped run does: removes the private file, or empties
/// an output written in place and then dates it 1970-01-01 (or the oldest
/// time that its file system keeps), so that make takes it for out of
/// date. Only the file's owner may set its time; a file that cannot be
/// emptied (made append-only meanwhile) keeps what the system left in it,
/// and its time. Async-signal-safe.
Discarded undo()
{
    if (guard.private_name[0] != '\0') {
        unlinkat(guard.folder, guard.private_name, 0);
        guard.private_name[0] = '\0';
        return Discarded::Untouched;
    }
    if (!guard.in_place || !guard.writing) {
        return Discarded::Untouched;
    }
    if (ftruncate(guard.file, 0) == 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};  // access time kept, modification time oldest
        futimens(guard.file, times);
    }
    return Discarded::LeftInPlace;
}

/// Undoes the output, then ends the process by the signal's default action,
/// so that whoever started the run sees it ended by that signal (a shell
/// reports 128 plus its number). The other stop signals wait meanwhile, and
/// SIGTTOU, so that a note to a terminal that the run writes from the
/// background is written, not stopped.
void on_stop_signal(int signal_number, siginfo_t* info, void*)
{
    // Linux sends SIGXFSZ at the file-size limit as if by kill from the
    // run itself; the write that met the limit then fails with EFBIG.
    const bool from_another_process = (info->si_code == SI_USER || info->si_code == SI_QUEUE) && info->si_pid != getpid();
    if (signal_number == SIGXFSZ && !from_another_process) {
        return;
    }
    if (undo() == Discarded::LeftInPlace && unremoved_note != nullptr) {
        unremoved_note();
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(signal_number, &default_action, nullptr);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    raise(signal_number);
}

/// Sets up the answer to stops, once, before any output is opened: every
/// stop signal still at its default action is taken by on_stop_signal. A
/// signal set otherwise is given back its action at once, the stop signals
/// held meanwhile.
void prepare_for_stops()
{
    static const bool prepared = [] {
        const StopsHeld held;
        struct sigaction action {};
        action.sa_sigaction = on_stop_signal;
        action.sa_flags = SA_SIGINFO;
        action.sa_mask = stop_signals();
        sigaddset(&action.sa_mask, SIGTTOU);
        for_each_stop_signal([&action](int signal_number) {
            struct sigaction previous {};
            if (sigaction(signal_number, &action, &previous) == 0 &&
                ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)) {
                sigaction(signal_number, &previous, nullptr);
            }
        });
        return true;
    }();
    static_cast<void>(prepared);
}

#ifdef O_PATH
constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;  // needs no read permission
#elif defined(O_SEARCH)
constexpr int FOLDER_FLAGS = O_SEARCH | O_DIRECTORY | O_CLOEXEC;  // needs search permission alone
#else
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

/// The folder of `path`, "." for a bare name.
std::string folder_of(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path().native() : ".";
}

/// Finds the folder and the name of the file that `path` leads to, or
/// would lead to once made, following symbolic links as opening does, and
/// opens that folder as guard.folder; leaves it -1 if it cannot be found,
/// or the name there is none that a file can have.
void locate(const std::filesystem::path& path)
{
    constexpr int MOST_LINKS = 40;  // as many as the system follows in one lookup
    std::string last = path.filename().native();
    int at = open(folder_of(path).c_str(), FOLDER_FLAGS);
    std::string target(PATH_MAX, '\0');  // no link holds more
    for (int links = 0; at >= 0 && links <= MOST_LINKS && !last.empty() && last != "." && last != ".."; ++links) {
        const ssize_t length = readlinkat(at, last.c_str(), target.data(), target.size());
        if (length < 0 && (errno == EINVAL || errno == ENOENT)) {  // no link: a file, or nothing yet
            guard.folder = at;
            guard.name = std::move(last);
            return;
        }
        if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
            break;
        }
        const std::filesystem::path leads_to = target.substr(0, static_cast<std::size_t>(length));
        const int next = openat(leads_to.is_absolute() ? AT_FDCWD : at, folder_of(leads_to).c_str(), FOLDER_FLAGS);
        close(at);
        at = next;
        last = leads_to.filename().native();
    }
    if (at >= 0) {
        close(at);
    }
}

/// Makes the private file in the output's folder, exclusively, under
/// another random name after a collision; false, with nothing made, if the
/// folder takes no new file or the system gives no random bits.
bool make_private_file(mode_t mode)
{
    for (int tries = 0; tries < 100; ++tries) {
        std::uint64_t random_bits = 0;
        if (getentropy(&random_bits, sizeof random_bits) != 0) {
            return false;
        }
        const std::string name = private_file_name(random_bits);
        // Held from before the file exists until the guard knows it.
        const StopsHeld held;
        const int made = openat(guard.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (made >= 0) {
            std::memcpy(guard.private_name, name.c_str(), name.size() + 1);
            guard.file = made;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

/// Gives the private file the old output's owner, group and permission
/// bits where they differ; false if the system will not. chown comes
/// first: it clears the set-id bits, which fchmod then sets only where the
/// system lets the run.
bool take_over_from(const struct stat& old)
{
    struct stat made {};
    if (fstat(guard.file, &made) != 0) {
        return false;
    }
    const bool same_owner = made.st_uid == old.st_uid && made.st_gid == old.st_gid;
    return (same_owner || fchown(guard.file, old.st_uid, old.st_gid) == 0) &&
           ((same_owner && made.st_mode == old.st_mode) || fchmod(guard.file, old.st_mode & 07777) == 0);
}

/// The one release of keeping and discarding: kept, the private file takes
/// the name; discarded, or where that rename fails, the output is undone as
/// a stop undoes it. Then everything the guard holds is closed. Whether the
/// run's output is under the name now, and what was left there otherwise.
std::pair<bool, Discarded> release(bool keep)
{
    const StopsHeld held;
    const bool kept = keep && (guard.private_name[0] == '\0' ||
                               renameat(guard.folder, guard.private_name, guard.folder, guard.name.c_str()) == 0);
    if (kept) {
        guard.private_name[0] = '\0';
    }
    const Discarded left = kept ? Discarded::Untouched : undo();
    // In place, the file and the existing one are one descriptor.
    for (const int open_one : {guard.file == guard.existing ? -1 : guard.file, guard.existing, guard.folder}) {
        if (open_one >= 0) {
            close(open_one);
        }
    }
    guard = Guard{};
    return {kept, left};
}

}  // namespace

OpenedOutput open_output(const std::filesystem::path& path)
{
    prepare_for_stops();
    OpenedOutput opened;
    // Neither made nor emptied here, and without waiting for a FIFO's reader.
    const int existing = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (existing < 0) {
        const int error = errno;
        if (error == ENOENT) {
            locate(path);
            opened.missing = guard.folder >= 0;
        }
        // ENXIO: a FIFO that no one reads yet. Its reader may well come
        // later; the run waits for it once writing begins, so that a run
        // that will be refused says so at once.
        opened.awaits_reader = error == ENXIO && stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
        return opened;
    }
    if (!posix::wait_from_now_on(existing) || fstat(existing, &info) != 0) {
        close(existing);
        return opened;
    }
    opened.file = existing;
    opened.regular = S_ISREG(info.st_mode);
    if (opened.regular) {
        guard.existing = existing;
        locate(path);
        // A name that no longer leads to the file opened, changed meanwhile,
        // tells nothing of where the file lies: it is written in place.
        struct stat named {};
        if (guard.folder >= 0 && (fstatat(guard.folder, guard.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                                  !posix::same_identity(named, info))) {
            close(guard.folder);
            guard.folder = -1;
        }
    }
    return opened;
}

FileHandle guard_output()
{
    struct stat old {};
    const bool existing = guard.existing >= 0;
    // Only the owner, or root, can give the new file the old one's owner and
    // group: no output changes hands by a run. Made with the old permission
    // bits, where the umask leaves them whole nothing needs changing.
    const bool may_replace =
        !existing || (fstat(guard.existing, &old) == 0 && (geteuid() == 0 || geteuid() == old.st_uid));
    if (guard.folder >= 0 && may_replace && make_private_file(existing ? old.st_mode & 0777 : 0666)) {
        if (!existing) {
            return guard.file;
        }
        if (take_over_from(old)) {
            close(std::exchange(guard.existing, -1));
            return guard.file;
        }
        const StopsHeld held;
        undo();
        close(std::exchange(guard.file, -1));
    }
    if (!existing) {
        release(false);
        return NO_FILE;
    }
    // In place. Another run of the tool that writes this file in place holds
    // the lock until its end, and this one waits for it; other programs may
    // ignore the lock, and a file system without locks goes on without.
    while (flock(guard.existing, LOCK_EX) != 0 && errno == EINTR) {
    }
    const StopsHeld held;
    guard.file = guard.existing;
    guard.in_place = true;
    return guard.file;
}

FileHandle open_awaited_reader(const std::filesystem::path& path)
{
    const int output = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (output >= 0 && (fstat(output, &info) != 0 || !S_ISFIFO(info.st_mode))) {
        close(output);  // no longer the FIFO that the run was given
        return NO_FILE;
    }
    return output < 0 ? NO_FILE : output;
}

void note_unremoved_output_with(UnremovedNote note)
{
    const StopsHeld held;
    unremoved_note = note;
}

bool begin_writing_guarded()
{
    if (!guard.in_place) {
        return true;  // a private file is empty from its making
    }
    {
        const StopsHeld held;
        guard.writing = true;  // first: a stop from now on empties the file
    }
    return ftruncate(guard.file, 0) == 0;
}

bool finish_guarded()
{
    if (guard.in_place) {
        // Closing a copy reports what only a close reports (some network
        // file systems write back then); the file itself stays open, and
        // locked, to the run's end. With no descriptor to spare for the
        // copy, the data is written all the same.
        const int copy = fcntl(guard.file, F_DUPFD_CLOEXEC, 0);
        return copy < 0 || close_file(copy);
    }
    const StopsHeld held;
    return close_file(std::exchange(guard.file, -1));
}

bool keep_guarded()
{
    return release(true).first;
}

Discarded discard_guarded()
{
    return release(false).second;
}

}  // namespace torvik::app::platform
