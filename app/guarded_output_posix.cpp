// The guarded output on POSIX systems, and the answer to signals that stop
// the run. What it guarantees, beside what guarded_output.hpp promises:
// - the folder of the final file is found link by link, each target looked
//   up from the folder of the link that names it, and held open: the
//   private file is made, renamed and removed relative to it, however long
//   the path to it and even if it is renamed meanwhile;
// - every signal that would end the process, and that the caller left at
//   its default action, removes the private file (or empties and dates an
//   output written in place) before the process ends by that signal; one
//   that the caller ignores (nohup) or handles (a program that embeds the
//   files layer, such as a fuzzing engine with its SIGALRM) is left to it;
// - SIGXFSZ that the kernel sends at the file-size limit makes the write
//   fail, as a full disk does; one sent by another process stops the run;
// - the handler sees the guard whole, never halfway through a change: every
//   change that it reads is made with the stop signals blocked, and it uses
//   async-signal-safe calls alone.
#include "guarded_output.hpp"
#include "platform_posix.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace torvik::app::platform {

namespace {

using posix::same_identity;

/// Calls `take` with every signal that ends a process by default but
/// SIGKILL and SIGSTOP, which no program can catch, real-time ones
/// included.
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

/// The stop signals as one set, gathered once.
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

/// The stop signals wait while it lives, so that the guard below never
/// changes under the handler's feet.
class StopsHeld {
public:
    StopsHeld() { sigprocmask(SIG_BLOCK, &stop_signals(), &previous_); }
    ~StopsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_;
};

constexpr std::size_t PRIVATE_NAME_ROOM = 32;  // private_file_name's 24 bytes and the end

// The guarded output. What the handler reads (`folder`, `file`,
// `private_name`, `in_place`, `writing`) changes only while the stop
// signals are held.
struct Guard {
    int folder = -1;     // the folder of the final name, open; -1 where it could not be found
    std::string name;    // the final name in that folder
    int existing = -1;   // the regular file under the name, as the run found it; -1 for none
    int file = -1;       // what the data goes to until it is closed: the private file, or `existing`
    char private_name[PRIVATE_NAME_ROOM] = {};  // the private file in `folder`; empty for none
    bool in_place = false;  // the data goes to `existing`, under its own name
    bool writing = false;   // in place: writing has begun, and a failure empties it
};
Guard guard;

// Told when a stop leaves an output written in place; from the handler.
UnremovedNote unremoved_note = nullptr;

/// What a failed or stopped run does to the output: removes the private
/// file, or empties an output written in place and then dates it
/// 1970-01-01, or the oldest time that its file system keeps if that is
/// later, so that make takes it for out of date. Only the file's owner may
/// set its time, and a file that cannot be emptied (made append-only or
/// immutable meanwhile) is left as the system keeps it. Async-signal-safe.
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

/// Whether a signal came from another process (kill, sigqueue). Linux
/// sends SIGXFSZ at the file-size limit as if by kill, from the process
/// that met the limit: from the run itself.
bool sent_by_another_process(const siginfo_t* info)
{
    return (info->si_code == SI_USER || info->si_code == SI_QUEUE) && info->si_pid != getpid();
}

/// Undoes the output, then ends the process by the signal's own default
/// action, so that whoever started the run sees it ended by that signal (a
/// shell reports 128 plus its number). The other stop signals and SIGTTOU
/// wait meanwhile: a note on a terminal that the run writes from the
/// background is then written rather than stopping it.
void on_stop_signal(int signal_number, siginfo_t* info, void*)
{
    if (signal_number == SIGXFSZ && !sent_by_another_process(info)) {
        return;  // the file-size limit: the write that met it fails with EFBIG
    }
    if (undo() == Discarded::LeftInPlace && unremoved_note != nullptr) {
        unremoved_note();
    }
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
/// opened, with the stop signals held: every stop signal that is at its
/// default action is taken by on_stop_signal. Each costs one call that sets
/// the handler and returns the caller's action, and a second only where
/// that was not the default; a signal that comes in between waits, and is
/// then dealt with as the caller wanted.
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

/// A path split into its folder and its last name: "." for a bare name,
/// "/" for a name at the root.
std::pair<std::string, std::string> folder_and_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

/// What the symbolic link `name` in `folder` holds; nothing if it cannot
/// be read.
std::optional<std::string> link_target(int folder, const std::string& name, off_t size_hint)
{
    std::string target(static_cast<std::size_t>(size_hint > 0 ? size_hint : 255) + 1, '\0');
    for (;;) {
        const ssize_t length = readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);  // the link grew since it was looked at
    }
}

/// Finds the folder and the name of the file that `path` leads to, or
/// would lead to once made, following symbolic links as opening does, and
/// opens that folder into guard.folder. Nothing is opened if it cannot be
/// found, or the name there is none that a file can have.
void locate(const std::filesystem::path& path)
{
    // As many links as the system itself follows in one lookup.
    constexpr int MOST_LINKS = 40;
    auto [folder_path, last] = folder_and_name(path.native());
    int at = open(folder_path.c_str(), FOLDER_FLAGS);
    for (int links = 0; at >= 0 && links <= MOST_LINKS && !last.empty() && last != "." && last != ".."; ++links) {
        struct stat named {};
        const bool found = fstatat(at, last.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (found ? !S_ISLNK(named.st_mode) : errno == ENOENT) {
            guard.folder = at;
            guard.name = std::move(last);
            return;
        }
        const std::optional<std::string> target = found ? link_target(at, last, named.st_size) : std::nullopt;
        if (!target || target->empty()) {
            break;
        }
        auto [target_folder, target_name] = folder_and_name(*target);
        const int next = openat((*target)[0] == '/' ? AT_FDCWD : at, target_folder.c_str(), FOLDER_FLAGS);
        close(at);
        at = next;
        last = std::move(target_name);
    }
    if (at >= 0) {
        close(at);
    }
}

/// Whether `name` in `folder` is the very file of `info`, not a link to it.
bool names_the_file(int folder, const std::string& name, const struct stat& info)
{
    struct stat named {};
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_identity(named, info);
}

/// Makes the private file in the output's folder, exclusively, with
/// another random name after a collision; false, with nothing made, if
/// the folder takes no new file.
bool make_private_file(mode_t mode)
{
    constexpr int MOST_TRIES = 100;
    for (int tries = 0; tries < MOST_TRIES; ++tries) {
        std::uint64_t random_bits = 0;
        if (getentropy(&random_bits, sizeof random_bits) != 0) {
            // No entropy to be had: the time and the process still make
            // the name unlikely to be taken, and a taken one is tried again.
            struct timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            random_bits = (std::uint64_t(now.tv_nsec) << 20) ^ std::uint64_t(now.tv_sec) ^
                          (std::uint64_t(getpid()) << 40) ^ std::uint64_t(tries);
        }
        const std::string name = private_file_name(random_bits);
        // Held from before the file exists until the guard knows it: a
        // stop in between would leave it behind.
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

/// Gives the private file the existing output's owner, group and
/// permission bits, each only where it differs; false if the system will
/// not. chown comes first: it clears the set-id bits, which the system then
/// lets the run set only where it may.
bool take_over_from(const struct stat& old)
{
    struct stat made {};
    if (fstat(guard.file, &made) != 0) {
        return false;
    }
    const bool same_owner = made.st_uid == old.st_uid && made.st_gid == old.st_gid;
    if (!same_owner && fchown(guard.file, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    return (same_owner && (made.st_mode & 07777) == (old.st_mode & 07777)) || fchmod(guard.file, old.st_mode & 07777) == 0;
}

/// Closes what the guard holds open and guards nothing more. With the stop
/// signals held.
void close_guard()
{
    // In place, the file and the existing one are one descriptor.
    for (const int open_one : {guard.file == guard.existing ? -1 : guard.file, guard.existing, guard.folder}) {
        if (open_one >= 0) {
            close(open_one);
        }
    }
    guard = Guard{};
}

/// Lets go of the guarded output, keeping or discarding what the run
/// wrote: kept, the private file takes the name; discarded, or where that
/// rename fails, it is removed as a stop removes it. Whether the run's
/// output is now under the name, and what was left there otherwise.
std::pair<bool, Discarded> release(bool keep)
{
    const StopsHeld held;
    bool kept = false;
    if (keep) {
        kept = guard.private_name[0] == '\0' ||
               renameat(guard.folder, guard.private_name, guard.folder, guard.name.c_str()) == 0;
        if (kept) {
            guard.private_name[0] = '\0';
        }
    }
    const Discarded left = kept ? Discarded::Untouched : undo();
    close_guard();
    return {kept, left};
}

/// Whether `path` leads to a FIFO; a FIFO that no one reads refuses a
/// writer that will not wait.
bool leads_to_fifo(const std::filesystem::path& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

OpenedOutput open_output(const std::filesystem::path& path)
{
    prepare_for_stops();
    OpenedOutput opened;
    // Neither made nor emptied here; without waiting for a FIFO's reader.
    const int existing = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (existing < 0) {
        if (errno == ENOENT) {
            locate(path);
            opened.missing = guard.folder >= 0;
        } else {
            // ENXIO: a FIFO that no one reads yet. Its reader may well come
            // after the run has started; the run waits for it once writing
            // begins, not now, so that a run that will be refused says so
            // at once rather than waiting for a reader first.
            opened.awaits_reader = errno == ENXIO && leads_to_fifo(path);
        }
        return opened;
    }
    struct stat info {};
    if (!posix::wait_from_now_on(existing) || fstat(existing, &info) != 0) {
        close(existing);
        return opened;
    }
    opened.file = existing;
    opened.regular = S_ISREG(info.st_mode);
    if (opened.regular) {
        guard.existing = existing;
        locate(path);
        if (guard.folder >= 0 && !names_the_file(guard.folder, guard.name, info)) {
            close(guard.folder);  // changed meanwhile: where it lies is not known, so it is written in place
            guard.folder = -1;
        }
    }
    return opened;
}

FileHandle guard_output()
{
    struct stat old {};
    const bool existing = guard.existing >= 0;
    // Only the owner, or root, can give the new file the old one's owner
    // and group, so that no output changes hands by a run.
    const bool may_replace =
        !existing || (fstat(guard.existing, &old) == 0 && (geteuid() == 0 || geteuid() == old.st_uid));
    // Made with the old file's permission bits, so that where the umask
    // leaves them whole, nothing needs changing.
    if (guard.folder >= 0 && may_replace && make_private_file(existing ? old.st_mode & 0777 : 0666)) {
        if (!existing || take_over_from(old)) {
            if (existing) {
                close(guard.existing);
                guard.existing = -1;
            }
            return guard.file;
        }
        const StopsHeld held;
        static_cast<void>(undo());
        close(guard.file);
        guard.file = -1;
    }
    if (!existing) {
        release(false);
        return NO_FILE;
    }
    // In place. Another run of the tool writing this file in place holds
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
    // A FIFO is never guarded.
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
        // Marked first: a stop from here on empties the file.
        const StopsHeld held;
        guard.writing = true;
    }
    return ftruncate(guard.file, 0) == 0;
}

bool finish_guarded()
{
    if (guard.in_place) {
        // Closing a copy reports what only a close reports (some network
        // file systems write back then), while the file itself stays open,
        // and locked, until the run's end. A run with no descriptor to
        // spare for the copy has written its data all the same.
        const int copy = fcntl(guard.file, F_DUPFD_CLOEXEC, 0);
        return copy < 0 || close_file(copy);
    }
    int file = -1;
    {
        const StopsHeld held;
        std::swap(file, guard.file);
    }
    return close_file(file);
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
