// What a run that fails leaves where its output was to go, for each kind of
// output that a user names. A build takes any file that is there and newer
// than its input for a result, so a failed run must leave the name as it
// was: yesterday's output whole, or no file at all, and no private file of
// its own beside it; a device, a FIFO or the run's own standard output is
// written as it is and never removed; an output that the run must write in
// place (it may not replace the name) is left empty, and dated out of date
// where the run may, with a note; and a file that someone else put or
// wrote under the name meanwhile is never touched.
// Each cause of failure is met through the built tool, as a user meets it,
// under a POSIX shell.
//
// Runs stopped from outside are in interruption_test.cpp; a read that fails
// after writing has begun, which no real file shows on demand, is in the
// files layer's own tests.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <algorithm>
#include <iterator>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace torvik::cli_test {
namespace {

const std::filesystem::path SHELL = "/bin/sh";

/// The kinds of output that a user names.
enum class Output {
    Missing,         // no file of that name yet
    Existing,        // yesterday's output
    Device,          // the null device
    Fifo,            // a FIFO with a reader (POSIX only)
    StandardOutput,  // the run's standard output, redirected to a file
    DeepLink,        // a symbolic link, through another, to a missing file whose path is longer than
                     // PATH_MAX (POSIX only)
    // Names that the run may not replace, so that it writes them in place, each of yesterday's
    // output; the run is another user's then (POSIX only, and only for root, who can make such
    // users):
    LockedFolder,    // the user's own file in a folder that the user may not write
    StickyFolder,    // another user's file, open to all, in a sticky folder such as /tmp
    LinkToOthers,    // the user's link to another user's file, open to all, in a folder that the
                     // user may not write
};

const char* name_of(Output output)
{
    switch (output) {
    case Output::Missing: return "missing";
    case Output::Existing: return "existing";
    case Output::Device: return "device";
    case Output::Fifo: return "FIFO";
    case Output::StandardOutput: return "standard output";
    case Output::DeepLink: return "link beyond PATH_MAX";
    case Output::LockedFolder: return "in a folder the user may not write";
    case Output::StickyFolder: return "another user's in a sticky folder";
    case Output::LinkToOthers: return "link to another user's";
    }
    return "?";
}

/// Whether the run cannot replace the output's name, and writes it in place.
bool unremovable(Output output)
{
    return output == Output::LockedFolder || output == Output::StickyFolder || output == Output::LinkToOthers;
}

/// The outputs that every cause is met at, but for those of its own.
std::vector<Output> usual_outputs(std::vector<Output> outputs)
{
#ifndef _WIN32
    outputs.insert(outputs.end(),
                   {Output::DeepLink, Output::LockedFolder, Output::StickyFolder, Output::LinkToOthers});
#endif
    return outputs;
}

#ifdef _WIN32
const std::vector<Output> EVERY_OUTPUT =
    usual_outputs({Output::Missing, Output::Existing, Output::Device, Output::StandardOutput});
const std::string NULL_DEVICE = "NUL";
#else
const std::vector<Output> EVERY_OUTPUT =
    usual_outputs({Output::Missing, Output::Existing, Output::Device, Output::Fifo, Output::StandardOutput});
const std::string NULL_DEVICE = "/dev/null";
#endif

const Bytes YESTERDAYS_OUTPUT = "yesterday's output";

#ifndef _WIN32

// Users that no one has: the tool runs as the first, the second owns
// the files of "another user". Neither needs a name.
constexpr int RUNNER = 64101;
constexpr int OTHER_USER = 64102;

/// Makes the folders that the output kinds need, and yesterday's output
/// in the one that `output` names; the name that the run is given.
std::string prepare_output(Output output, const std::function<void(const std::string&)>& shell)
{
    const std::string runner = std::to_string(RUNNER);
    const std::string other = std::to_string(OTHER_USER);
    switch (output) {
    case Output::DeepLink:
        // Thirty folders of 200 characters: each link's target is well
        // within PATH_MAX, the path that they lead to together is not.
        // A shell's cd would give up on such a path: Perl's chdir does not.
        shell("rm -rf d000* deep-link && exec perl -e '$n = \"d\" . \"0\" x 199; $p = join(\"/\", ($n) x 15); "
              "symlink(\"$p/inner-link\", \"deep-link\") or die; for (1 .. 15) { mkdir $n or die; chdir $n or die } "
              "symlink(\"$p/out.bin\", \"inner-link\") or die; for (1 .. 15) { mkdir $n or die; chdir $n or die }'");
        return "deep-link";
    case Output::LockedFolder:
        shell("rm -rf locked && mkdir -m 755 locked && printf %s \"$0\" >locked/out.bin && chown " + runner + ":" +
              runner + " locked/out.bin");
        return "locked/out.bin";
    case Output::StickyFolder:
        shell("rm -rf sticky && mkdir -m 1777 sticky && printf %s \"$0\" >sticky/out.bin && chmod 666 sticky/out.bin "
              "&& chown " + other + ":" + other + " sticky/out.bin");
        return "sticky/out.bin";
    case Output::LinkToOthers:
        shell("rm -rf theirs link.bin && mkdir -m 755 theirs && printf %s \"$0\" >theirs/out.bin && chmod 666 "
              "theirs/out.bin && chown " + other + ":" + other + " theirs/out.bin && ln -s theirs/out.bin link.bin && "
              "chown -h " + runner + ":" + runner + " link.bin");
        return "link.bin";
    default: return "out.bin";
    }
}

#endif

#ifndef _WIN32

/// Reads a FIFO for as long as it lives, so that whenever the tool opens
/// it, a reader is there.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& path)
        : descriptor_(open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { drain(); })
    {
    }
    ~FifoReader() { stop(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool is_open() const { return descriptor_ >= 0; }

    /// Everything that arrived, once the writer has gone: stops reading.
    const Bytes& received()
    {
        stop();
        return received_;
    }

private:
    /// Reads what is there; false if nothing was.
    bool read_some()
    {
        char buffer[4096];
        const ssize_t got = read(descriptor_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;  // nothing yet, or no writer (yet, or any more)
        }
        received_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    void drain()
    {
        while (!done_) {
            if (!read_some()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    void stop()
    {
        if (thread_.joinable()) {
            done_ = true;
            thread_.join();
            while (read_some()) {
            }
            close(descriptor_);
        }
    }

    int descriptor_;
    std::atomic<bool> done_{false};
    Bytes received_;  // written by the reading thread until it is joined
    std::thread thread_;
};

#endif

/// A way for a run to fail, and what it must show for it.
struct Cause {
    const char* name;
    std::string shell_line;  // runs the tool as "$0" "$@" under /bin/sh; if empty, the tool alone
    std::string switch_text;
    std::string input;        // in.bin, plain data, or in.nlt, an LZBM file
    const Bytes* data;        // what the whole output of a run that succeeds would be
    int exit_code;            // as run_process reports it: a signal's number negated
    Bytes message;            // the message on standard error, or nothing
    bool writing_began;       // writing had begun when the run failed
    std::vector<Output> outputs;  // the kinds of output at which the cause can be met
};

class LeftBehindTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        write_file("in.bin", plain_);
        write_file("in.frb", frbm_);
        ASSERT_EQ(run_tool("e", "in.frb", "in.nlt").exit_code, 0);
        ASSERT_EQ(run_tool("f", "in.bin", "in.bin.nlt").exit_code, 0);
        packed_ = read_file("in.bin.nlt");
        ASSERT_GT(packed_.size(), 512U);
#ifndef _WIN32
        if (geteuid() == 0) {
            // The runner reaches the test's folder, and a copy of each program
            // that it runs there: the build's own folder may be closed to
            // other users, as a mktemp(1) folder is.
            const std::filesystem::path tools = path_of("../tools");
            std::filesystem::create_directory(tools);
            for (const std::filesystem::path& folder : {path_of("."), path_of(".."), tools}) {
                std::filesystem::permissions(folder, std::filesystem::perms(0755));
            }
            for (const std::filesystem::path program : {tool_path(), std::string(HELD_RUN_EXE)}) {
                std::filesystem::copy_file(program, tools / program.filename());
            }
            runners_tool_ = utf8_of(tools / std::filesystem::path(tool_path()).filename());
            runners_held_run_ = tools / std::filesystem::path(HELD_RUN_EXE).filename();
            as_runner_.user_id = RUNNER;
#ifdef TORVIK_SHARED_LIBRARIES
            // The libraries as well, found there by the loader's search path,
            // which comes before the build tree's that the tool names.
            std::string_view libraries = TORVIK_SHARED_LIBRARIES;
            while (!libraries.empty()) {
                const std::size_t end = std::min(libraries.find(':'), libraries.size());
                const std::filesystem::path library(libraries.substr(0, end));
                std::filesystem::copy_file(library, tools / library.filename());
                libraries.remove_prefix(std::min(end + 1, libraries.size()));
            }
            as_runner_.environment.push_back("LD_LIBRARY_PATH=" + utf8_of(tools));
#endif
            const ProcessResult tried = run_program(runners_tool_, {"--version"}, as_runner_);
            if (tried.exit_code != 0) {
                // A tool linked to shared libraries in a folder closed to
                // other users, say.
                runner_problem_ = "the tool does not run as another user here: " + tried.stderr_bytes;
            }
        } else {
            runner_problem_ = "only root can run the tool as another user, who may not remove its output";
        }
#else
        runner_problem_ = "names that may not be removed are made with POSIX permissions";
#endif
    }

    /// Runs a shell line in the working folder, with yesterday's output as
    /// its $0.
    void shell(const std::string& line) const
    {
        EXPECT_EQ(run_program(SHELL, {"-c", line, YESTERDAYS_OUTPUT}).exit_code, 0) << line;
    }

    /// Runs the cause with the output of that kind, and checks what the
    /// run printed and left behind.
    void expect_left_behind(const Cause& cause, Output output) const
    {
        SCOPED_TRACE(std::string(cause.name) + ", output " + name_of(output));
        std::string output_name = "out.bin";
        std::filesystem::remove(path_of(output_name));
        test::ProcessOptions options;
#ifndef _WIN32
        std::optional<FifoReader> reader;
        if (unremovable(output)) {
            options = as_runner_;
        }
#endif
        switch (output) {
        case Output::Missing: break;
        case Output::Existing: write_file(output_name, YESTERDAYS_OUTPUT); break;
        case Output::Device: output_name = NULL_DEVICE; break;
        case Output::Fifo:
#ifndef _WIN32
            output_name = "fifo";
            ASSERT_EQ(run_program(SHELL, {"-c", "rm -f fifo && mkfifo fifo"}).exit_code, 0);
            reader.emplace(path_of(output_name));
            ASSERT_TRUE(reader->is_open());
#endif
            break;
        case Output::StandardOutput: output_name = utf8_of(stdout_capture_path()); break;
        case Output::DeepLink:
        case Output::LockedFolder:
        case Output::StickyFolder:
        case Output::LinkToOthers:
#ifndef _WIN32
            output_name = prepare_output(output, [this](const std::string& line) { shell(line); });
#endif
            break;
        }

        const std::vector<std::string> arguments = {cause.switch_text, cause.input, output_name};
        const std::string tool = options.user_id < 0 ? tool_path() : runners_tool_;
        const ProcessResult result =
            cause.shell_line.empty()
                ? run_program(tool, arguments, options)
                : run_program(SHELL, {"-c", cause.shell_line, tool, arguments[0], arguments[1], arguments[2]},
                              options);
#ifndef _WIN32
        reader.reset();
#endif
        EXPECT_EQ(result.exit_code, cause.exit_code);
        Bytes message = cause.message.empty() ? Bytes() : console_text(error_output(cause.message));
        // What the run wrote, it empties; it says so where it cannot remove it.
        if (unremovable(output) && cause.writing_began) {
            message += console_text(error_output(sjis::OUTPUT_NOT_REMOVED));
        }
        if (output == Output::StandardOutput) {
            // The texts keep off the data and go to standard error, before
            // the message; the data stands alone, as far as it got.
            EXPECT_TRUE(result.stderr_bytes.ends_with(message)) << result.stderr_bytes;
            EXPECT_TRUE(cause.data->starts_with(result.stdout_bytes));
        } else {
            EXPECT_EQ(result.stderr_bytes, message);
        }

        switch (output) {
        case Output::Missing: EXPECT_FALSE(file_exists(output_name)); break;
        case Output::Existing: EXPECT_EQ(read_file(output_name), YESTERDAYS_OUTPUT); break;
        case Output::Device:
#ifndef _WIN32
            EXPECT_TRUE(std::filesystem::is_character_file(output_name));
#endif
            break;
        case Output::Fifo: EXPECT_TRUE(std::filesystem::is_fifo(path_of(output_name))); break;
        case Output::StandardOutput: break;
        case Output::DeepLink:
            // The link stays, and still leads nowhere.
            EXPECT_TRUE(std::filesystem::is_symlink(path_of(output_name)));
            EXPECT_FALSE(file_exists(output_name));
            break;
        case Output::LockedFolder:
        case Output::StickyFolder:
        case Output::LinkToOthers:
            EXPECT_EQ(read_file(output_name), cause.writing_began ? Bytes() : YESTERDAYS_OUTPUT);
#ifndef _WIN32
            // Its owner may date it; make then takes it for out of date.
            if (cause.writing_began && output == Output::LockedFolder) {
                struct stat info {};
                ASSERT_EQ(stat(path_of(output_name).c_str(), &info), 0);
                EXPECT_EQ(info.st_mtime, 0);
            }
#endif
            break;
        }
        EXPECT_EQ(read_file("in.bin"), plain_);
        EXPECT_EQ(read_file("in.frb"), frbm_);
        for (const char* folder : {".", "locked", "sticky", "theirs"}) {
            EXPECT_EQ(private_files_in(folder), std::vector<std::string>()) << "in " << folder;
        }
    }

    /// The private files that runs left in `folder` of the working folder,
    /// where there is one.
    std::vector<std::string> private_files_in(const std::string& folder) const
    {
        std::vector<std::string> found;
        std::error_code none;
        for (const auto& entry : std::filesystem::directory_iterator(path_of(folder), none)) {
            if (const std::string name = entry.path().filename().string(); name.starts_with(".torvik-")) {
                found.push_back(name);
            }
        }
        return found;
    }

    /// Every cause of failure that this system can show, each with the
    /// kinds of output at which it can be met; nothing if a program that
    /// they need is missing, which `missing` then names.
    std::vector<Cause> causes(std::string& missing) const
    {
        const Bytes* const packed = &packed_;
        std::vector<Cause> causes = {
            {"refused", "", "f65536", "in.bin", packed, 1, sjis::INVALID_ID, false, EVERY_OUTPUT},
        };
#ifdef _WIN32
        static_cast<void>(missing);
#else
        // The other causes are met through a POSIX shell and devices.
        for (const char* needed : {"/bin/sh", "/usr/bin/perl", "/dev/null", "/dev/full"}) {
            if (!posix_file_exists(needed)) {
                missing = needed;
                return {};
            }
        }
        // A pipe whose reader has gone, for the tool's standard output.
        const auto closed_pipe = [](const std::string& action) {
            return "exec perl -e '$SIG{PIPE} = \"" + action +
                   "\"; pipe(my $r, my $w) or die; close $r; open(STDOUT, \">&\", $w) or die; close $w; "
                   "exec @ARGV or die' \"$0\" \"$@\"";
        };
        const std::string plain_run = "exec \"$0\" \"$@\"";
        const std::vector<Output> not_standard_output =
            usual_outputs({Output::Missing, Output::Existing, Output::Device, Output::Fifo});
        causes.insert(causes.end(), {
            // The file-size limit holds for files alone.
            {"a write fails partway", "ulimit -f 1 && " + plain_run, "f", "in.bin", packed, 1,
             sjis::OUTPUT_WRITE_FAILED, true, usual_outputs({Output::Missing, Output::Existing, Output::StandardOutput})},
            // The texts, after the last byte of data: no output takes the name
            // until they have arrived.
            {"standard output full", plain_run + " >/dev/full", "f", "in.bin", packed, 1,
             sjis::STANDARD_OUTPUT_FAILED, true, not_standard_output},
            // A closed stream fails at once, at the first progress count, which
            // comes before compression writes.
            {"standard output closed", plain_run + " >&-", "f", "in.bin", packed, 1, sjis::STANDARD_OUTPUT_FAILED,
             false, not_standard_output},
            {"standard output a closed pipe, SIGPIPE ignored", closed_pipe("IGNORE"), "f", "in.bin", packed, 1,
             sjis::STANDARD_OUTPUT_FAILED, true, not_standard_output},
            {"standard output a closed pipe", closed_pipe("DEFAULT"), "f", "in.bin", packed, -SIGPIPE, "", true,
             not_standard_output},
        });
        if (const std::optional<MemoryLimit> limit = limit_that_runs_out_of_memory()) {
            const std::string limited = "ulimit -v " + std::to_string(limit->kib) + " && " + plain_run;
            causes.push_back({limit->writing_began ? "out of memory" : "out of memory before writing", limited, "d",
                              "in.nlt", &frbm_, 1, sjis::OUT_OF_MEMORY, limit->writing_began, EVERY_OUTPUT});
            // An LZDT file has no header to rebuild: the expansion's first
            // write is empty, and begins nothing.
            causes.push_back({"out of memory before the first byte", limited, "d", "in.bin.nlt", &plain_, 1,
                              sjis::OUT_OF_MEMORY, false, EVERY_OUTPUT});
        }
#endif
        return causes;
    }

    /// Meets every cause at every kind of output that it can be met at and
    /// that `wanted` picks.
    void expect_every_cause_left_behind(bool (*wanted)(Output))
    {
        std::string missing;
        for (const Cause& cause : causes(missing)) {
            for (const Output output : cause.outputs) {
                if (wanted(output)) {
                    expect_left_behind(cause, output);
                }
            }
        }
        if (!missing.empty()) {
            GTEST_SKIP() << "no " << missing << " here";
        }
#ifndef _WIN32
        // rm(1) walks folders deeper than PATH_MAX; the fixture's clean-up may not.
        shell("rm -rf d000*");
#endif
    }

#ifndef _WIN32
    /// An address-space limit under which the tool starts but runs out of
    /// memory expanding in.nlt.
    struct MemoryLimit {
        unsigned kib;
        bool writing_began;  // it runs out after writing has begun
    };

    /// Such a limit, one under which the run runs out after writing has
    /// begun where the system has one (just below what the run needs it
    /// runs out at its last allocations; further down sooner, down to where
    /// it cannot even have its reserve). Nothing where the tool cannot run
    /// under any small limit at all, as under AddressSanitizer, which
    /// reserves far more address space than that. Every run on the way must
    /// leave yesterday's output as it was, or the whole output.
    std::optional<MemoryLimit> limit_that_runs_out_of_memory() const
    {
        const auto ran_out = [](const ProcessResult& result) {
            return result.exit_code == 1 && result.stderr_bytes == console_text(error_output(sjis::OUT_OF_MEMORY));
        };
        // Whether the run succeeded, and, where it ran out of memory, whether
        // writing had begun by then. A failed run leaves no trace of that in
        // out.bin, which keeps yesterday's output whatever happened, so the
        // same run is made once more onto its own standard output, where
        // whatever it wrote arrives at once.
        struct Outcome {
            ProcessResult result;
            bool writing_began = false;
        };
        const auto run_under = [this, &ran_out](unsigned limit) {
            const std::string limited = "ulimit -v " + std::to_string(limit) + " && exec \"$0\" \"$@\"";
            write_file("out.bin", YESTERDAYS_OUTPUT);
            Outcome outcome{run_program(SHELL, {"-c", limited, tool_path(), "d", "in.nlt", "out.bin"})};
            if (outcome.result.exit_code == 0) {
                EXPECT_EQ(read_file("out.bin"), frbm_) << "under " << limit << " KiB";
            } else {
                EXPECT_EQ(read_file("out.bin"), YESTERDAYS_OUTPUT)
                    << "under " << limit << " KiB, exit " << outcome.result.exit_code;
                EXPECT_EQ(private_files_in("."), std::vector<std::string>()) << "under " << limit << " KiB";
            }
            if (ran_out(outcome.result)) {
                const ProcessResult onto_stdout =
                    run_program(SHELL, {"-c", limited, tool_path(), "d", "in.nlt", "/dev/stdout"});
                outcome.writing_began = ran_out(onto_stdout) && !onto_stdout.stdout_bytes.empty();
            }
            return outcome;
        };
        // The smallest limit that lets the run succeed, where memory is
        // plenty above it: from there down, the run runs out of memory
        // until the tool cannot even start.
        unsigned too_little = 512;
        unsigned enough = 64 * 1024;
        if (run_under(enough).result.exit_code != 0) {
            return std::nullopt;
        }
        while (enough - too_little > 8) {
            const unsigned middle = (too_little + enough) / 2;
            (run_under(middle).result.exit_code == 0 ? enough : too_little) = middle;
        }
        std::vector<MemoryLimit> running_out;
        for (unsigned limit = enough - 8; limit > 512; limit -= 8) {
            const Outcome outcome = run_under(limit);
            if (!ran_out(outcome.result)) {
                break;
            }
            running_out.push_back({limit, outcome.writing_began});
        }
        EXPECT_FALSE(running_out.empty()) << "no limit between starting and succeeding, below " << enough << " KiB";
        if (running_out.empty()) {
            return std::nullopt;
        }
        // Not the very edge of what the run needs, which the next run might
        // find enough.
        std::vector<MemoryLimit> after_writing;
        std::copy_if(running_out.begin(), running_out.end(), std::back_inserter(after_writing),
                     [](const MemoryLimit& limit) { return limit.writing_began; });
        const std::vector<MemoryLimit>& chosen = after_writing.empty() ? running_out : after_writing;
        return chosen[std::min<std::size_t>(1, chosen.size() - 1)];
    }
#endif

    // 4,000 bytes that compress to a NOLT file of more than 512 bytes.
    const Bytes plain_ = mixed_data(4000, 11);
    Bytes packed_;  // in.bin compressed
    std::string runners_tool_;               // as root: the tool, where the runner may run it
    std::filesystem::path runners_held_run_;  // as root: held_run, likewise
    test::ProcessOptions as_runner_;          // as root: how the runner runs them
    std::string runner_problem_;             // why the tool cannot be run as another user, if it cannot
    // Compressed in LZBM form as in.nlt, whose expansion writes the rebuilt
    // FRBM header first.
    const Bytes frbm_ = rebuildable_frbm_file(mixed_data(3000, 3), 0);
};

TEST_F(LeftBehindTest, AFailedRunLeavesTheOutputAsItWas)
{
    expect_every_cause_left_behind([](Output output) { return !unremovable(output); });
}

TEST_F(LeftBehindTest, AnOutputWrittenInPlaceIsLeftEmpty)
{
    if (!runner_problem_.empty()) {
        GTEST_SKIP() << runner_problem_;
    }
    expect_every_cause_left_behind(unremovable);
}

#ifndef _WIN32

TEST_F(LeftBehindTest, AFifoWaitsForItsReaderUnlessTheRunIsRefused)
{
    for (const char* needed : {"/bin/sh", "/bin/cat", "/usr/bin/timeout"}) {
        if (!posix_file_exists(needed)) {
            GTEST_SKIP() << "no " << needed << " here";
        }
    }
    ASSERT_EQ(run_program(SHELL, {"-c", "mkfifo fifo"}).exit_code, 0);
    // Opening a FIFO for writing waits for a reader, for ever if none
    // comes. A run that will be refused says so at once, without waiting;
    // were it to wait, timeout(1) would end it with status 124.
    for (const auto& [switch_text, message] :
         {std::pair{"e70000", sjis::INVALID_ID}, std::pair{"c", sjis::NOT_FRBM_FILE}}) {
        SCOPED_TRACE(switch_text);
        expect_failure(run_program("/usr/bin/timeout", {"10", tool_path(), switch_text, "in.bin", "fifo"}), message);
        EXPECT_TRUE(std::filesystem::is_fifo(path_of("fifo")));
    }

    // A run that passes its checks waits for the reader, whichever of the
    // two starts first: here the tool, then cat(1), as a shell user types
    // it; below, a reader that is there already.
    const ProcessResult later = run_program(
        SHELL, {"-c", "\"$0\" \"$@\" & timeout 10 cat fifo >got.nlt; wait $!", tool_path(), "-q", "f", "in.bin", "fifo"});
    EXPECT_EQ(later.exit_code, 0);
    EXPECT_EQ(later.stderr_bytes, "");
    EXPECT_EQ(later.stdout_bytes, "");
    EXPECT_EQ(read_file("got.nlt"), packed_);

    FifoReader reader(path_of("fifo"));
    ASSERT_TRUE(reader.is_open());
    const ProcessResult result = run_tool("f", "in.bin", "fifo");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stderr_bytes, "");
    EXPECT_EQ(reader.received(), packed_);
}

#endif

#ifndef _WIN32

/// Something that happens to the output while a run is held at its first
/// text, every byte written to its private file, and how the run is then
/// let go.
struct Meanwhile {
    const char* name;
    std::string before;         // a shell line run before the held run, in the working folder
    std::string action;         // a shell line, run while the run is held
    const char* event;          // how held_run lets the run go
    int exit_code;              // as held_run reports it
    bool texts;                 // the run's texts reached its terminal
    Bytes message;              // on standard error, or nothing
    std::string output;         // the name that the run writes
    std::vector<std::pair<std::string, std::optional<Bytes>>> left;  // each name looked at afterwards, and
                                                                      // what it holds; nothing for no file
};

TEST_F(LeftBehindTest, ARunChangesTheNameOnlyOnceItHasSucceededAndTouchesNoOtherFile)
{
    for (const char* needed : {"/bin/sh", "/bin/mv", "/bin/ln"}) {
        if (!posix_file_exists(needed)) {
            GTEST_SKIP() << "no " << needed << " here";
        }
    }
    const std::string tool = "\"" + tool_path() + "\"";
    const std::string other_run = tool + " -q f in.bin out.bin";
    const std::string alike_run = tool + " -q d in.nlt out.bin";
    const Bytes& written = frbm_;  // what the held run, expanding in.nlt, writes
    const Bytes failed = sjis::STANDARD_OUTPUT_FAILED;
    const Bytes not_created = sjis::OUTPUT_NOT_CREATED;
    const std::string yesterday = "printf old >out.bin";
    const std::string linked = yesterday + " && ln out.bin other.bin";
    const std::vector<Meanwhile> cases = {
        // Nothing happens: a stop or a failure leaves the name as it was,
        // and a run let go on puts its output there.
        {"nothing, Ctrl+C", "", ":", "INT", 128 + SIGINT, false, "", "out.bin", {{"out.bin", std::nullopt}}},
        {"nothing, SIGXFSZ from another process", yesterday, ":", "XFSZ", 128 + SIGXFSZ, false, "", "out.bin",
         {{"out.bin", "old"}}},
        {"nothing, terminal gone", yesterday, ":", "HANGUP", 1, false, failed, "out.bin", {{"out.bin", "old"}}},
        {"nothing, let go on", yesterday, ":", "RESUME", 0, true, "", "out.bin", {{"out.bin", written}}},
        // Another file under the name, made or renamed there.
        {"replaced, Ctrl+C", "", "printf other >out.bin", "INT", 128 + SIGINT, false, "", "out.bin",
         {{"out.bin", "other"}}},
        {"renamed over, terminal gone", yesterday, "printf other >new && mv new out.bin", "HANGUP", 1, false, failed,
         "out.bin", {{"out.bin", "other"}}},
        // Another run on the same name that succeeded meanwhile: a run that
        // then fails leaves its output whole, even one of the same size and
        // time; one that succeeds puts its own output there, whole, last.
        {"written by another run, Ctrl+C", yesterday, other_run, "INT", 128 + SIGINT, false, "", "out.bin",
         {{"out.bin", packed_}}},
        {"written alike by another run, terminal gone", yesterday, alike_run, "HANGUP", 1, false, failed, "out.bin",
         {{"out.bin", written}}},
        {"written by another run, let go on", "", other_run, "RESUME", 0, true, "", "out.bin",
         {{"out.bin", written}}},
        // Other names of yesterday's file keep it, whole.
        {"a hard link, terminal gone", linked, ":", "HANGUP", 1, false, failed, "out.bin",
         {{"out.bin", "old"}, {"other.bin", "old"}}},
        {"a hard link, let go on", linked, ":", "RESUME", 0, true, "", "out.bin",
         {{"out.bin", written}, {"other.bin", "old"}}},
        {"moved away, let go on", yesterday, "mv out.bin moved.bin", "RESUME", 0, true, "", "out.bin",
         {{"out.bin", written}, {"moved.bin", "old"}}},
        // The name cannot be replaced when the run has succeeded: it stays
        // as it is, and the run fails after all.
        {"a folder put under the name, let go on", "", "mkdir out.bin && printf kept >out.bin/kept", "RESUME", 1, true,
         not_created, "out.bin", {{"out.bin/kept", "kept"}}},
        // A link that leads nowhere, and another's file made where it leads:
        // a run that fails leaves that file be.
        {"another's file made where a link leads, terminal gone", "ln -s target.bin out.bin", "printf theirs >target.bin",
         "HANGUP", 1, false, failed, "out.bin", {{"target.bin", "theirs"}}},
        {"another's file made where a link leads, let go on", "ln -s target.bin out.bin", "printf theirs >target.bin",
         "RESUME", 0, true, "", "out.bin", {{"target.bin", written}}},
        // The folder that holds it, renamed: the private file is still the
        // run's, and its output lands in that folder.
        {"its folder renamed, Ctrl+C", "", "mv sub moved", "INT", 128 + SIGINT, false, "", "sub/out.bin",
         {{"moved/out.bin", std::nullopt}}},
        {"its folder renamed, terminal gone", "", "mv sub moved", "HANGUP", 1, false, failed, "sub/out.bin",
         {{"moved/out.bin", std::nullopt}}},
        {"its folder renamed, let go on", "", "mv sub moved", "RESUME", 0, true, "", "sub/out.bin",
         {{"moved/out.bin", written}}},
    };
    test::ProcessOptions options;
    options.environment = {"LC_ALL=C"};  // the texts on the terminal as Shift_JIS
    for (const Meanwhile& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run_program(SHELL, {"-c", "rm -rf out.bin other.bin moved.bin target.bin sub moved && mkdir sub && " +
                                                (c.before.empty() ? ":" : c.before)})
                      .exit_code,
                  0);
        const ProcessResult result =
            run_program(HELD_RUN_EXE, {c.event, c.action, tool_path(), "d", "in.nlt", c.output}, options);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.stderr_bytes, c.message.empty() ? Bytes() : error_output(c.message));
        EXPECT_EQ(result.stdout_bytes, c.texts ? expansion_stdout(3000) : Bytes());
        for (const auto& [name, left] : c.left) {
            if (left) {
                EXPECT_EQ(read_file(name), *left) << name;
            } else {
                EXPECT_FALSE(file_exists(name)) << name;
            }
        }
        for (const char* folder : {".", "sub", "moved"}) {
            EXPECT_EQ(private_files_in(folder), std::vector<std::string>()) << "in " << folder;
        }
        if (c.before.starts_with("ln -s")) {
            EXPECT_TRUE(std::filesystem::is_symlink(path_of("out.bin")));
        }
    }
}

TEST_F(LeftBehindTest, WhatTheSystemRefusesAtTheEndIsSaidAsItHappened)
{
    // Attributes that even the file's owner cannot override, set while a
    // run is held at its first text: an immutable name cannot be replaced,
    // so the run fails after its texts and the name keeps its old content;
    // an append-only file written in place cannot be emptied, so a failed
    // run leaves it as the system keeps it, undated, and says only that it
    // could not remove it.
    if (!runner_problem_.empty()) {
        GTEST_SKIP() << runner_problem_;
    }
    for (const char* needed : {"/usr/bin/chattr", "/usr/bin/setpriv"}) {
        if (!posix_file_exists(needed)) {
            GTEST_SKIP() << "no " << needed << " here";
        }
    }
    write_file("probe", "");
    if (run_program("/usr/bin/chattr", {"+i", "probe"}).exit_code != 0) {
        GTEST_SKIP() << "the file system here keeps no immutable attribute";
    }
    ASSERT_EQ(run_program("/usr/bin/chattr", {"-i", "probe"}).exit_code, 0);
    // setpriv makes the held run the runner's, with what the runner's tool
    // needs to be found in its environment.
    test::ProcessOptions options;
    options.environment = as_runner_.environment;
    options.environment.push_back("LC_ALL=C");

    write_file("out.bin", YESTERDAYS_OUTPUT);
    const ProcessResult replaced =
        run_program(HELD_RUN_EXE, {"RESUME", "chattr +i out.bin", tool_path(), "d", "in.nlt", "out.bin"}, options);
    EXPECT_EQ(run_program("/usr/bin/chattr", {"-i", "out.bin"}).exit_code, 0);
    EXPECT_EQ(replaced.exit_code, 1);
    EXPECT_EQ(replaced.stdout_bytes, expansion_stdout(3000));
    EXPECT_EQ(replaced.stderr_bytes, error_output(sjis::OUTPUT_NOT_CREATED));
    EXPECT_EQ(read_file("out.bin"), YESTERDAYS_OUTPUT);
    EXPECT_EQ(private_files_in("."), std::vector<std::string>());

    // The runner's file in a folder that it may not write: in place.
    const std::string name = prepare_output(Output::LockedFolder, [this](const std::string& line) { shell(line); });
    const std::string runner = std::to_string(RUNNER);
    const ProcessResult in_place = run_program(
        HELD_RUN_EXE,
        {"HANGUP", "chattr +a " + name, "/usr/bin/setpriv", "--reuid=" + runner, "--regid=" + runner,
         "--clear-groups", runners_tool_, "d", "in.nlt", name},
        options);
    EXPECT_EQ(run_program("/usr/bin/chattr", {"-a", name}).exit_code, 0);
    EXPECT_EQ(in_place.exit_code, 1);
    EXPECT_EQ(in_place.stderr_bytes,
              error_output(sjis::STANDARD_OUTPUT_FAILED) + error_output(sjis::OUTPUT_NOT_REMOVED));
    EXPECT_EQ(read_file(name), frbm_);
    struct stat info {};
    ASSERT_EQ(stat(path_of(name).c_str(), &info), 0);
    EXPECT_NE(info.st_mtime, 0);
}

TEST_F(LeftBehindTest, AnOutputThatCannotBeRemovedIsLeftEmptyAndOutOfDate)
{
    if (!runner_problem_.empty()) {
        GTEST_SKIP() << runner_problem_;
    }
    for (const char* needed : {"/bin/sh", "/usr/bin/make", "/dev/full"}) {
        if (!posix_file_exists(needed)) {
            GTEST_SKIP() << "no " << needed << " here";
        }
    }
    write_file("rules.mk", "locked/out.bin: in.nlt\n\ttrue\n");
    const auto make_says_up_to_date = [this] {
        return run_program("/usr/bin/make", {"-q", "-f", "rules.mk", "locked/out.bin"}).exit_code == 0;
    };
    struct Stop {
        const char* name;
        std::filesystem::path program;
        std::vector<std::string> arguments;
        int exit_code;
        Bytes message;  // before the note, or nothing
    };
    const std::vector<Stop> stops = {
        {"the texts fail at the very end", SHELL,
         {"-c", "exec \"$0\" \"$@\" >/dev/full", runners_tool_, "d", "in.nlt", "locked/out.bin"}, 1,
         sjis::STANDARD_OUTPUT_FAILED},
        {"Ctrl+C once every byte is written", runners_held_run_,
         {"INT", ":", runners_tool_, "d", "in.nlt", "locked/out.bin"}, 128 + SIGINT, ""},
    };
    test::ProcessOptions as_runner = as_runner_;
    as_runner.environment.push_back("LC_ALL=C");
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        prepare_output(Output::LockedFolder, [this](const std::string& line) { shell(line); });
        EXPECT_TRUE(make_says_up_to_date());
        const ProcessResult result = run_program(stop.program, stop.arguments, as_runner);
        EXPECT_EQ(result.exit_code, stop.exit_code);
        EXPECT_EQ(result.stdout_bytes, "");
        EXPECT_EQ(result.stderr_bytes, (stop.message.empty() ? Bytes() : error_output(stop.message)) +
                                           error_output(sjis::OUTPUT_NOT_REMOVED));
        EXPECT_EQ(read_file("locked/out.bin"), "");
        EXPECT_FALSE(make_says_up_to_date());
    }
}

TEST_F(LeftBehindTest, AnOutputThatTheRunMayNotReplaceIsWrittenInPlaceAndKeepsItsOwner)
{
    // A group-writable file of another user in a folder that the runner
    // may write: replacing it would hand it to the runner, so it is
    // written in place, the same file, its owner kept. A read-only file of
    // the runner's own is refused and left as it is: the run may not write
    // it, and never replaces it behind the user's back.
    if (!runner_problem_.empty()) {
        GTEST_SKIP() << runner_problem_;
    }
    const std::string runner = std::to_string(RUNNER);
    const std::string other = std::to_string(OTHER_USER);
    shell("rm -rf shared && mkdir -m 777 shared && printf %s \"$0\" >shared/theirs.bin && chown " + other + ":" +
          runner + " shared/theirs.bin && chmod 664 shared/theirs.bin && printf %s \"$0\" >shared/read-only.bin && "
          "chown " + runner + ":" + runner + " shared/read-only.bin && chmod 444 shared/read-only.bin");
    struct stat before {};
    ASSERT_EQ(stat(path_of("shared/theirs.bin").c_str(), &before), 0);
    const test::ProcessOptions& as_runner = as_runner_;
    expect_success(run_program(runners_tool_, {"-q", "f", "in.bin", "shared/theirs.bin"}, as_runner), "");
    struct stat after {};
    ASSERT_EQ(stat(path_of("shared/theirs.bin").c_str(), &after), 0);
    EXPECT_EQ(read_file("shared/theirs.bin"), packed_);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, static_cast<uid_t>(OTHER_USER));

    expect_failure(run_program(runners_tool_, {"-q", "f", "in.bin", "shared/read-only.bin"}, as_runner),
                   sjis::OUTPUT_NOT_CREATED);
    EXPECT_EQ(read_file("shared/read-only.bin"), YESTERDAYS_OUTPUT);
    EXPECT_EQ(private_files_in("shared"), std::vector<std::string>());
}

TEST_F(LeftBehindTest, TwoRunsInPlaceOnOneNameTakeTurns)
{
    // A run that writes in place holds a lock on the file for its whole
    // length; a second run on the same file waits for it rather than write
    // into it meanwhile. Held at its first text, the first run holds the
    // lock: a second one cannot finish (timeout(1) ends it), and one left
    // to wait writes its output whole once the first has ended.
    if (!runner_problem_.empty()) {
        GTEST_SKIP() << runner_problem_;
    }
    for (const char* needed : {"/usr/bin/timeout", "/bin/sleep"}) {
        if (!posix_file_exists(needed)) {
            GTEST_SKIP() << "no " << needed << " here";
        }
    }
    test::ProcessOptions as_runner = as_runner_;
    as_runner.environment.push_back("LC_ALL=C");
    const std::string second = "\"" + runners_tool_ + "\" -q f in.bin ";
    for (const Output output : {Output::LockedFolder, Output::StickyFolder}) {
        SCOPED_TRACE(name_of(output));
        const std::string name = prepare_output(output, [this](const std::string& line) { shell(line); });
        shell("rm -rf status && mkdir -m 777 status");
        // The second run's status, once it has ended: 124 if timeout ended it.
        const std::vector<std::pair<std::string, Bytes>> waits = {
            {"timeout 2 " + second + name + "; echo $? >status/second", "124\n"},
            {"(" + second + name + "; echo $? >status/second) >/dev/null 2>&1 &", "0\n"},
        };
        for (const auto& [action, status] : waits) {
            SCOPED_TRACE(action);
            std::filesystem::remove(path_of("status/second"));
            const ProcessResult result =
                run_program(runners_held_run_, {"RESUME", action, runners_tool_, "d", "in.nlt", name}, as_runner);
            EXPECT_EQ(result.exit_code, 0) << result.stderr_bytes;
            EXPECT_EQ(result.stdout_bytes, expansion_stdout(3000));
            for (int tries = 0; tries < 1000 && !file_exists("status/second"); ++tries) {
                run_program("/bin/sleep", {"0.01"});
            }
            ASSERT_TRUE(file_exists("status/second"));
            EXPECT_EQ(read_file("status/second"), status);
            EXPECT_EQ(read_file(name), status == "0\n" ? packed_ : frbm_);
        }
    }
}

#endif

}  // namespace
}  // namespace torvik::cli_test
