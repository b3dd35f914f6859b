// How a run puts its output under the name, as users meet it: make running
// two rules that write one file at once must find one whole output there,
// never a mix; a symbolic link keeps pointing at the new content, wherever
// it leads (another folder, another file system, a file not made yet); other
// hard links keep the old content; the new file keeps the old one's
// permission bits, and as root its owner and group; the run's private file
// fits beside an output whose name is as long as names may be. Each run
// leaves no private file behind.
//
// Failed and stopped runs are in left_behind_test.cpp and
// interruption_test.cpp; outputs that are not regular files (a FIFO, the
// null device, the run's own standard output) there and in
// standard_streams_test.cpp.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace torvik::cli_test {
namespace {

class ReplacementTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        write_file("in.bin", plain_);
        ASSERT_EQ(run_tool("f", "in.bin", "packed.nlt").exit_code, 0);
        packed_ = read_file("packed.nlt");
    }

    /// The names of the private files that runs left in `folder`.
    static std::vector<std::string> private_files_in(const std::filesystem::path& folder)
    {
        std::vector<std::string> found;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
            if (const std::string name = entry.path().filename().string(); name.starts_with(".torvik-")) {
                found.push_back(name);
            }
        }
        return found;
    }

    const Bytes plain_ = mixed_data(5000, 7);
    Bytes packed_;  // in.bin compressed
};

TEST_F(ReplacementTest, TwoRulesThatWriteOneFileAtOnceLeaveOneWholeOutput)
{
    if (!posix_file_exists("/usr/bin/make") || !posix_file_exists("/bin/sh")) {
        GTEST_SKIP() << "no make here";
    }
    // The smallest stream of a text, and a NOLT file whose expansion takes
    // far longer to write: 65,536 bytes.
    const Bytes text = mixed_data(20000, 3);
    write_file("text.bin", text);
    write_file("big.bin", mixed_data(65536, 5));
    ASSERT_EQ(run_tool({"--best", "f", "text.bin", "text.nlt"}).exit_code, 0);
    ASSERT_EQ(run_tool("f", "big.bin", "other.nlt").exit_code, 0);
    const Bytes one = read_file("text.nlt");
    const Bytes other = read_file("big.bin");
    std::filesystem::remove(path_of("text.nlt"));
    const std::string tool = tool_path();
    write_file("Makefile", ".PHONY: all one other\n"
                           "all: one other\n"
                           "one:\n\t\"" + tool + "\" -q --best f text.bin out.nlt\n"
                           "other:\n\t\"" + tool + "\" -q d other.nlt out.nlt\n");
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const ProcessResult result = run_program("/usr/bin/make", {"-s", "-j2"});
        ASSERT_EQ(result.exit_code, 0) << result.stderr_bytes;
        const Bytes left = read_file("out.nlt");
        EXPECT_TRUE(left == one || left == other) << "a mix of " << left.size() << " bytes";
        EXPECT_EQ(private_files_in(path_of(".")), std::vector<std::string>());
    }
}

TEST_F(ReplacementTest, AnOutputNamedAsLongAsNamesMayBeIsWritten)
{
    // The private file's name is short, whatever the output's.
    const std::string longest(255, 'n');
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "a new file");
        if (existing) {
            write_file(longest, "old");
        }
        expect_success(run_tool({"-q", "f", "in.bin", longest}), "");
        EXPECT_EQ(read_file(longest), packed_);
        EXPECT_EQ(private_files_in(path_of(".")), std::vector<std::string>());
    }
}

TEST_F(ReplacementTest, OtherHardLinksKeepTheOldContent)
{
    write_file("out.nlt", "old");
    std::error_code no_links;
    std::filesystem::create_hard_link(path_of("out.nlt"), path_of("other.nlt"), no_links);
    if (no_links) {
        GTEST_SKIP() << "no hard links here: " << no_links.message();
    }
    expect_success(run_tool({"-q", "f", "in.bin", "out.nlt"}), "");
    EXPECT_EQ(read_file("out.nlt"), packed_);
    EXPECT_EQ(read_file("other.nlt"), "old");
    EXPECT_EQ(std::filesystem::hard_link_count(path_of("other.nlt")), 1U);
}

#ifndef _WIN32

TEST_F(ReplacementTest, ASymbolicLinkKeepsPointingAtTheNewContent)
{
    // Links made by the test itself, relative and absolute, to a file in
    // another folder, to one not made yet, and through a second link.
    std::filesystem::create_directories(path_of("a"));
    std::filesystem::create_directories(path_of("b/c"));
    struct Case {
        const char* name;
        std::string link;      // in the working folder
        std::string target;    // what the link holds
        std::string real;      // the file that the run's output goes to
        bool existing;         // `real` holds yesterday's output before the run
    };
    const std::vector<Case> cases = {
        {"into another folder", "a/to-b", "../b/c/out.nlt", "b/c/out.nlt", true},
        {"into another folder, absolute", "a/to-b-abs", utf8_of(path_of("b/c/abs.nlt")), "b/c/abs.nlt", true},
        {"leading nowhere yet", "a/dangling", "../b/c/new.nlt", "b/c/new.nlt", false},
        {"through a second link", "a/twice", "to-b", "b/c/out.nlt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing) {
            write_file(c.real, "old");
        } else {
            std::filesystem::remove(path_of(c.real));
        }
        std::filesystem::remove(path_of(c.link));
        std::filesystem::create_symlink(c.target, path_of(c.link));
        // Refused: nothing is made where the link leads, or changed there.
        expect_failure(run_tool({"-q", "f65536", "in.bin", c.link}), sjis::INVALID_ID);
        if (c.existing) {
            EXPECT_EQ(read_file(c.real), "old");
        } else {
            EXPECT_FALSE(file_exists(c.real));
        }
        expect_success(run_tool({"-q", "f", "in.bin", c.link}), "");
        EXPECT_EQ(std::filesystem::read_symlink(path_of(c.link)), c.target);
        EXPECT_EQ(read_file(c.real), packed_);
        for (const char* folder : {".", "a", "b", "b/c"}) {
            EXPECT_EQ(private_files_in(path_of(folder)), std::vector<std::string>()) << "in " << folder;
        }
    }
}

TEST_F(ReplacementTest, ALinkToAFileOnAnotherFileSystemIsReplacedThere)
{
    // The private file is made beside the real file: a rename cannot cross
    // from one file system to another.
    const std::filesystem::path shm = "/dev/shm";
    struct stat here {};
    struct stat there {};
    if (stat(shm.c_str(), &there) != 0 || access(shm.c_str(), W_OK) != 0 || stat(path_of(".").c_str(), &here) != 0) {
        GTEST_SKIP() << "no /dev/shm to write here";
    }
    if (here.st_dev == there.st_dev) {
        GTEST_SKIP() << "/dev/shm is on the same file system as the test's folder here";
    }
    char folder_template[] = "/dev/shm/torvik-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::filesystem::path folder = folder_template;
    write_file(utf8_of(folder / "out.nlt"), "old");
    std::filesystem::create_symlink(folder / "out.nlt", path_of("link.nlt"));
    const ProcessResult result = run_tool({"-q", "f", "in.bin", "link.nlt"});
    const Bytes left = read_file(utf8_of(folder / "out.nlt"));
    const std::vector<std::string> left_there = private_files_in(folder);
    std::filesystem::remove_all(folder);
    expect_success(result, "");
    EXPECT_EQ(left, packed_);
    EXPECT_TRUE(std::filesystem::is_symlink(path_of("link.nlt")));
    EXPECT_EQ(left_there, std::vector<std::string>());
}

TEST_F(ReplacementTest, TheNewFileKeepsTheOldOnesPermissionsAndAsRootItsOwner)
{
    // Modes that a user gives an output on purpose: shared with the group
    // alone, executable, read-only for others. As root, another user's
    // file keeps its owner and group, and its set-user-ID bit, which root
    // may set.
    struct Case {
        mode_t mode;
        int owner;  // -1: the run's own file
    };
    std::vector<Case> cases = {{0640, -1}, {0755, -1}, {0604, -1}};
    if (geteuid() == 0) {
        cases.push_back({0640, 64102});
        cases.push_back({04755, 64102});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::oct << c.mode << std::dec << ", owner " << c.owner);
        write_file("out.nlt", "old");
        ASSERT_EQ(chmod(path_of("out.nlt").c_str(), c.mode), 0);
        if (c.owner >= 0) {
            ASSERT_EQ(chown(path_of("out.nlt").c_str(), static_cast<uid_t>(c.owner), static_cast<gid_t>(c.owner)), 0);
            ASSERT_EQ(chmod(path_of("out.nlt").c_str(), c.mode), 0);  // chown cleared the set-ID bits
        }
        struct stat before {};
        ASSERT_EQ(stat(path_of("out.nlt").c_str(), &before), 0);
        expect_success(run_tool({"-q", "f", "in.bin", "out.nlt"}), "");
        struct stat after {};
        ASSERT_EQ(stat(path_of("out.nlt").c_str(), &after), 0);
        EXPECT_EQ(read_file("out.nlt"), packed_);
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
}

#endif

}  // namespace
}  // namespace torvik::cli_test
