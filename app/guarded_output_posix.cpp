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
// - a run removes or empties no file but its own: the output stays open
//   until the run's end, so that its inode cannot pass to another file
//   while the run may still remove it; it is removed only if its name
//   leads, at that moment, to the very file that is open, and only if no
//   other writer has changed it since the run's last write;
// - the name is removed relative to the folder that holds it, which stays
//   open, wherever a symbolic link led and however long the path to it,
//   and even if that folder was renamed meanwhile;
// - where the name cannot be removed (a folder without write permission, a
//   sticky folder, a read-only mount), the file is left empty, dated as old
//   as the file system keeps where the run may set its time, and the run
//   says so.
#include "guarded_output.hpp"
#include "platform_posix.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace torvik::app::platform {

namespace {

using posix::same_identity;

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
    bool fresh = false;     // made by this run's exclusive creation: it holds nothing the run did not write
    bool removing = false;  // a failed or stopped run removes it
    bool finished = false;  // every byte is written: `size` and `modified` are what the run left
    int descriptor = -1;    // the output, open until it is kept or discarded; -1 where none is guarded
    int folder = -1;        // the folder that holds its name, open; -1 where none could be found
    std::string name;       // its name in that folder
    off_t size = 0;
    struct timespec modified {};
};
Guard guard;

// Told when a stop cannot remove the output; from the handler itself.
UnremovedNote unremoved_note = nullptr;

/// When the file was last written to, to the nanosecond where the file
/// system keeps it.
struct timespec modified_at(const struct stat& info)
{
#ifdef __APPLE__
    return info.st_mtimespec;
#else
    return info.st_mtim;
#endif
}

bool same_time(const struct timespec& first, const struct timespec& second)
{
    return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

/// Whether the guarded output may be touched at all: no other writer has
/// changed it since the run's last write, and its name leads, now, to the
/// very file that is open. Another file put under the name, a replacement
/// made by an editor or a later run, is never the run's to remove or empty.
/// Where the output's folder could not be held open, the name can be
/// neither checked nor removed, but the open file is still the run's own
/// to empty.
bool still_the_runs_own()
{
    struct stat open_info {};
    if (fstat(guard.descriptor, &open_info) != 0 ||
        (guard.finished &&
         (open_info.st_size != guard.size || !same_time(modified_at(open_info), guard.modified)))) {
        return false;
    }
    struct stat named_info {};
    return guard.folder < 0 || (fstatat(guard.folder, guard.name.c_str(), &named_info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                same_identity(open_info, named_info));
}

/// Removes the guarded output if the run must not leave it: emptied first
/// while still open, so that another hard link never shows a partial file,
/// then unlinked. Where the name cannot be removed, the empty file is dated
/// 1970-01-01, or the oldest time that its file system keeps if that is
/// later, so that make and other build tools take it for out of date; only
/// the file's owner may set the time, so in another user's sticky folder it
/// is only emptied. Only async-signal-safe calls. What was left behind.
Discarded remove_if_due()
{
    if (guard.descriptor < 0 || !guard.removing || !still_the_runs_own()) {
        return Discarded::Nothing;
    }
    [[maybe_unused]] const int emptied = ftruncate(guard.descriptor, 0);
    if (guard.folder >= 0 && unlinkat(guard.folder, guard.name.c_str(), 0) == 0) {
        return Discarded::Removed;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};  // access time kept, modification time oldest
    [[maybe_unused]] const int dated = futimens(guard.descriptor, times);
    return Discarded::LeftEmpty;
}

/// Removes the output if it is due, then ends the process by the signal's
/// own default action, so that whoever started the run sees it ended by
/// that signal (a shell reports 128 plus its number). The other stop
/// signals wait meanwhile.
void on_stop_signal(int signal_number)
{
    if (remove_if_due() == Discarded::LeftEmpty && unremoved_note != nullptr) {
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
/// opened, with the stop signals held: every stop signal removes the
/// guarded output if it is due and then ends the process as the signal
/// would. One that the caller set to be ignored (nohup, a shell starting a
/// background job) stays ignored: the caller meant the run to go on through
/// it. Each signal costs one call that sets the handler and returns the
/// caller's action, and a second only where that was SIG_IGN; a signal that
/// comes in between waits, and is then ignored as the caller wanted.
void prepare_for_stops()
{
    static const bool prepared = [] {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        action.sa_mask = stop_signals();
        const auto answer_unless_ignored = [&action](int signal_number) {
            struct sigaction previous {};
            if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
                sigaction(signal_number, &previous, nullptr);
            }
        };
        for (const int signal_number : STOP_SIGNALS) {
            answer_unless_ignored(signal_number);
        }
#ifdef SIGRTMIN
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            answer_unless_ignored(signal_number);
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

/// Finds the folder that holds the name of the file that `output`, opened
/// as `path`, is, following symbolic links as opening did: one link at a
/// time, each target looked up from the folder of the link that names it,
/// so that no resolved path is ever spelt out whole and no length limit
/// applies. The folder is opened and stays open; false, with nothing open,
/// if the name that it ends at is not the opened file itself (it changed
/// meanwhile), which then no stop removes.
bool locate(const std::filesystem::path& path, int output, int& folder, std::string& name)
{
    // As many links as the system itself follows in one lookup.
    constexpr int MOST_LINKS = 40;
    auto [folder_path, last] = folder_and_name(path.native());
    int at = open(folder_path.c_str(), FOLDER_FLAGS);
    for (int links = 0; at >= 0 && links <= MOST_LINKS; ++links) {
        struct stat named {};
        struct stat opened {};
        if (fstatat(at, last.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            break;
        }
        if (!S_ISLNK(named.st_mode)) {
            if (fstat(output, &opened) != 0 || !same_identity(named, opened)) {
                break;
            }
            folder = at;
            name = std::move(last);
            return true;
        }
        const std::optional<std::string> target = link_target(at, last, named.st_size);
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
    return false;
}

/// Opens the output without waiting, and says whether it made the file,
/// and whether by an exclusive creation, which alone is sure to have made
/// it empty. Made only where nothing is: an exclusive creation first, then
/// the file that is there; and where that is a symbolic link leading
/// nowhere, the file it names is made (or, had another process made it
/// meanwhile, opened).
int open_output_descriptor(const std::filesystem::path& path, bool& created, bool& fresh)
{
    constexpr int FLAGS = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // No O_TRUNC: the file is emptied only once writing begins.
    int output = open(path.c_str(), FLAGS | O_CREAT | O_EXCL, 0666);
    created = output >= 0;
    fresh = created;
    if (output < 0 && errno == EEXIST) {
        output = open(path.c_str(), FLAGS);
        if (output < 0 && errno == ENOENT) {
            output = open(path.c_str(), FLAGS | O_CREAT, 0666);
            created = output >= 0;
        }
    }
    return output;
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
    // Held from before the file exists until it is guarded: a stop in
    // between would otherwise leave a file that the run made.
    const StopsHeld held;
    prepare_for_stops();
    bool created = false;
    bool fresh = false;
    const int output = open_output_descriptor(path, created, fresh);
    if (output < 0) {
        // ENXIO: a FIFO that no one reads yet. Its reader may well come
        // after the run has started; the run waits for it once writing
        // begins, not now, so that a run that will be refused says so at
        // once rather than waiting for a reader first.
        OpenedOutput opened;
        opened.awaits_reader = errno == ENXIO && leads_to_fifo(path);
        return opened;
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
        guard.fresh = fresh;
        guard.removing = created;
        guard.descriptor = output;
        if (!locate(path, output, guard.folder, guard.name)) {
            guard.folder = -1;
        }
    }
    OpenedOutput opened;
    opened.file = output;
    opened.regular = regular;
    return opened;
}

FileHandle open_awaited_reader(const std::filesystem::path& path)
{
    // A FIFO is never guarded: it is neither emptied nor removed.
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
    int descriptor = -1;
    bool fresh = false;
    {
        // Marked first: a stop from here on finds the file emptied, or
        // empties it itself, and removes it.
        const StopsHeld held;
        guard.removing = true;
        descriptor = guard.descriptor;
        fresh = guard.fresh;
    }
    // A file that the run made holds nothing yet, and the run has not
    // moved from its start. Emptying it anyway would cost more than the
    // call: ext4 takes a file emptied by truncation for one being
    // replaced, and starts writing it out to the disk at its close.
    return fresh || ftruncate(descriptor, 0) == 0;
}

bool finish_guarded()
{
    int descriptor = -1;
    {
        const StopsHeld held;
        descriptor = guard.descriptor;
    }
    // Closing a copy reports what only a close reports (some network file
    // systems write back then), while the file itself stays open until
    // the run's end.
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    const bool stored = copy >= 0 && close_file(copy);
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        return false;
    }
    const StopsHeld held;
    guard.size = info.st_size;
    guard.modified = modified_at(info);
    guard.finished = true;
    return stored;
}

namespace {

/// Closes what the guard holds open and guards nothing more. With the stop
/// signals held.
void release_guard()
{
    for (const int open_one : {guard.descriptor, guard.folder}) {
        if (open_one >= 0) {
            close(open_one);
        }
    }
    guard = Guard{};
}

}  // namespace

void keep_guarded()
{
    const StopsHeld held;
    release_guard();
}

Discarded discard_guarded()
{
    const StopsHeld held;
    const Discarded left = remove_if_due();
    release_guard();
    return left;
}

}  // namespace torvik::app::platform
