// File names as users type them. On Windows the tool takes its command line
// as UTF-16 and opens files through the wide API, so that a name works
// whatever the ANSI code page (Japanese on a Western system; Korean or an
// emoji anywhere), no name is mapped onto a look-alike of another file, and
// paths past 260 characters work. On POSIX a name is a byte string and
// passes untouched, text or not.
//
// Under Wine the ANSI code page follows the Unix locale. The Windows build
// runs this program as it is and once more in each of the locales of
// LOCALE_CODE_PAGES, set as LC_ALL by tests/cli/CMakeLists.txt. Wine takes
// the code page from the locale's name alone, but stores file names in the
// locale's character set, which it has only if the locale is installed:
// without it no name outside ASCII reaches the disk, whatever the tool does.
// Such a run is skipped, and says why.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace torvik::cli_test {
namespace {

// Data, 3,000 bytes of it: データ
const std::string JAPANESE = "\u30C7\u30FC\u30BF";
// 데이터, outside code pages 1252 and 932 alike
const std::string KOREAN = "\uB370\uC774\uD130";
// 😀, outside the Basic Multilingual Plane: two UTF-16 units
const std::string EMOJI = "\U0001F600";
// dātā, which code page 1252 would map onto data
const std::string LATIN_WITH_MACRONS = "d\u0101t\u0101";
// ｄａｔａ in full-width letters, which code page 1252 would map onto data
const std::string FULL_WIDTH = "\uFF44\uFF41\uFF54\uFF41";

#ifdef _WIN32
/// The locales that the Windows build runs these tests in once more, and
/// the ANSI code page that each gives under Wine.
struct LocaleCodePage {
    const char* locale;
    unsigned code_page;
};
constexpr LocaleCodePage LOCALE_CODE_PAGES[] = {{"en_US.UTF-8", 1252}, {"ja_JP.UTF-8", 932}};
#endif

class FileNames : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
#ifdef _WIN32
        const char* const set = std::getenv("LC_ALL");
        const std::string locale = set != nullptr ? set : "";
        const auto* const entry = std::find_if(std::begin(LOCALE_CODE_PAGES), std::end(LOCALE_CODE_PAGES),
                                               [&](const LocaleCodePage& e) { return locale == e.locale; });
        if (entry == std::end(LOCALE_CODE_PAGES)) {
            return;
        }
        const std::string remedy =
            "; make it with: localedef -i " + locale.substr(0, locale.find('.')) + " -f UTF-8 " + locale;
        if (test::ansi_code_page() != entry->code_page) {
            GTEST_SKIP() << "locale " << locale << " gives code page " << test::ansi_code_page() << " instead of "
                         << entry->code_page << remedy;
        }
        if (!names_survive()) {
            GTEST_SKIP() << "locale " << locale << " is not installed: a file named with characters outside ASCII "
                         << "cannot be made and found again under Wine in it" << remedy;
        }
#endif
    }

#ifdef _WIN32
    /// Whether a file named with characters of every kind that the tests
    /// use can be made, and is listed under that same name: the round trip
    /// that every test here relies on before the tool is even started.
    bool names_survive() const
    {
        const std::string name = JAPANESE + KOREAN + EMOJI + LATIN_WITH_MACRONS + FULL_WIDTH + ".probe";
        std::error_code error;
        {
            std::ofstream stream(path_of(name), std::ios::binary);
            if (!stream) {
                return false;
            }
        }
        const bool listed = folder_entries().count(name) == 1;
        std::filesystem::remove(path_of(name), error);
        return listed && !error;
    }
#endif

    /// The names in the working folder.
    std::set<std::string> folder_entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_of(""))) {
            names.insert(utf8_of(entry.path().filename()));
        }
        return names;
    }
};

TEST_F(FileNames, EveryNameWorksWhateverTheCodePage)
{
    const Bytes payload = mixed_data(3000, 31);
    write_file("plain.bin", payload);
    const ProcessResult reference = run_tool("f", "plain.bin", "plain.nlt");
    ASSERT_EQ(reference.exit_code, 0);
    const Bytes packed = read_file("plain.nlt");

    std::vector<std::string> names = {
        JAPANESE + ".bin",
        KOREAN + ".bin",
        EMOJI + ".bin",
        LATIN_WITH_MACRONS + ".bin",
        "\u0394\u03B5\u03B4\u03BF\u03BC\u03AD\u03BD\u03B1.bin",  // Δεδομένα
        JAPANESE + " " + KOREAN + " " + EMOJI + " mixed.bin",
    };
#ifndef _WIN32
    // A POSIX name need not be text at all: Shift_JIS bytes (入力), a byte
    // that starts no UTF-8 character, a backslash.
    names.insert(names.end(), {"\x93\xFC\x97\xCD.bin", "\xFF.bin", "back\\slash.bin"});
#endif
    std::set<std::string> expected_entries = {"plain.bin", "plain.nlt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        write_file(name, payload);
        const ProcessResult packing = run_tool("f", name, name + ".nlt");
        EXPECT_EQ(packing.exit_code, 0);
        EXPECT_EQ(packing.stderr_bytes, "");
        EXPECT_EQ(packing.stdout_bytes, reference.stdout_bytes);
        EXPECT_EQ(read_file(name + ".nlt"), packed);

        expect_success(run_tool("d", name + ".nlt", name + ".out"), expansion_stdout(payload.size()));
        EXPECT_EQ(read_file(name + ".out"), payload);

        expect_failure(run_tool("f", name, name), sjis::SAME_FILE);
        EXPECT_EQ(read_file(name), payload);
        expected_entries.insert({name, name + ".nlt", name + ".out"});
    }
    // Nothing was written under any other name.
    EXPECT_EQ(folder_entries(), expected_entries);
}

TEST_F(FileNames, NoNameIsMappedOntoALookAlike)
{
    const Bytes ascii_named = mixed_data(500, 33);
    const Bytes look_alike_named = mixed_data(700, 34);
    write_file("data.bin", ascii_named);
    write_file("look-alike.bin", look_alike_named);
    ASSERT_EQ(run_tool("f", "look-alike.bin", "expected.nlt").exit_code, 0);
    const Bytes expected = read_file("expected.nlt");

    for (const std::string& look_alike : {LATIN_WITH_MACRONS, FULL_WIDTH}) {
        SCOPED_TRACE(look_alike);
        // While there is no such file, data.bin must not be read in its
        // place, and nothing is written.
        expect_failure(run_tool("f", look_alike + ".bin", look_alike + ".nlt"), sjis::INPUT_NOT_OPENED);
        EXPECT_FALSE(file_exists(look_alike + ".nlt"));
        EXPECT_FALSE(file_exists("data.nlt"));

        // Once it exists it is a file of its own: read for itself, and not
        // the same file as data.bin, which it may be compressed into.
        write_file(look_alike + ".bin", look_alike_named);
        const ProcessResult result = run_tool("f", look_alike + ".bin", "data.bin");
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_EQ(read_file("data.bin"), expected);
        EXPECT_EQ(read_file(look_alike + ".bin"), look_alike_named);
        write_file("data.bin", ascii_named);
    }
}

TEST_F(FileNames, PathsLongerThan260CharactersWork)
{
    // Eight folders of 40 letters each: the relative path alone is longer
    // than 260 characters, the absolute one still more.
    std::string folder;
    for (char letter = 'a'; letter < 'a' + 8; ++letter) {
        folder += std::string(40, letter) + "/";
    }
    const std::string absolute_folder = utf8_of(path_of(folder));
    std::vector<std::string> spellings = {folder, absolute_folder};
    std::filesystem::path top_folder = path_of(std::string(40, 'a'));
#ifdef _WIN32
    // The form that the wide API takes at any length, given by the user;
    // the tests make and remove the folders through it too.
    std::filesystem::path long_form = path_of(folder);
    spellings.push_back("\\\\?\\" + utf8_of(long_form.make_preferred()));
    top_folder = path_from_utf8("\\\\?\\" + utf8_of(top_folder.make_preferred()));
#endif
    ASSERT_GT(folder.size(), 260U);
    std::filesystem::create_directories(path_from_utf8(spellings.back()));
    ASSERT_TRUE(std::filesystem::is_directory(path_from_utf8(spellings.back())));

    const Bytes payload = mixed_data(2000, 35);
    write_file("short.bin", payload);
    ASSERT_EQ(run_tool("e", "short.bin", "short.nlt").exit_code, 0);
    const Bytes packed = read_file("short.nlt");
    write_file(folder + "in.bin", payload);

    for (const std::string& input_folder : spellings) {
        for (const std::string& output_folder : spellings) {
            SCOPED_TRACE("from " + input_folder + " to " + output_folder);
            std::filesystem::remove(path_of(folder + "out.nlt"));
            const ProcessResult result = run_tool("e", input_folder + "in.bin", output_folder + "out.nlt");
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.stderr_bytes, "");
            EXPECT_EQ(read_file(folder + "out.nlt"), packed);

            // The input named again, as the output, at any length.
            expect_failure(run_tool("e", input_folder + "in.bin", output_folder + "in.bin"), sjis::SAME_FILE);
            EXPECT_EQ(read_file(folder + "in.bin"), payload);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(top_folder, ignored);
}

}  // namespace
}  // namespace torvik::cli_test
