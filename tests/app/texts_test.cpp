// Every text is spelt once and converted at compile time into the form for
// each reader. A wrong entry in the character table, or a slip in the
// conversion, would show only on the kind of console that reads that form;
// here every text's forms are held against each other, through the
// system's own converters, whichever console the tests run on.
#include "failure.hpp"
#include "messages.hpp"
#include "system_text.hpp"
#include "text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using torvik::app::Failure;
using torvik::app::TextView;
using torvik::nolt::ErrorKind;
namespace messages = torvik::app::messages;

TEST(Texts, EveryFormOfEveryTextSaysTheSame)
{
    // The lines put together at run time are owned here while they are viewed.
    const std::vector<torvik::app::ComposedText> composed = {
        messages::INPUT_SIZE.with(65536),  messages::OUTPUT_SIZE.with(0),  messages::RATIO.with(112),
        messages::EXPANDED_SIZE.with(19),  messages::progress_counter(1025),
    };
    std::vector<std::pair<std::string, TextView>> texts = {
        {"usage screen", messages::USAGE_SCREEN.view()},
        {"other forms", messages::OTHER_FORMS.view()},
        {"success", messages::SUCCESS.view()},
        {"size mismatch warning", messages::SIZE_MISMATCH_WARNING.view()},
    };
    for (const Failure failure : {Failure::InputNotOpened, Failure::OutputNotCreated, Failure::InvalidId,
                                  Failure::SameFile, Failure::InputReadFailed, Failure::OutputWriteFailed,
                                  Failure::StandardOutputFailed, Failure::StandardErrorFailed, Failure::OutOfMemory,
                                  Failure::Unexpected}) {
        texts.emplace_back("failure " + std::to_string(static_cast<int>(failure)),
                           messages::failure_message(failure));
    }
    for (const ErrorKind refusal : {ErrorKind::InputTooLarge, ErrorKind::NotFrbmFile, ErrorKind::NotNoltFile,
                                    ErrorKind::HeaderCutShort}) {
        texts.emplace_back("refusal " + std::to_string(static_cast<int>(refusal)),
                           messages::failure_message(refusal));
    }
    for (std::size_t i = 0; i < composed.size(); ++i) {
        texts.emplace_back("line " + std::to_string(i), composed[i].view());
    }

    for (const auto& [what, text] : texts) {
        SCOPED_TRACE(what);
        const std::string utf8(text.utf8);
        EXPECT_EQ(torvik::test::utf8_from_shift_jis(std::string(text.shift_jis)), utf8);
        EXPECT_EQ(torvik::test::utf8_from_utf16(std::u16string(text.utf16)), utf8);
    }
}

TEST(Texts, AComposedLineKeepsItsPartsInOrderInEveryForm)
{
    // "入力 : 2000 バイト\n", spelt out in each form.
    const torvik::app::ComposedText line = messages::INPUT_SIZE.with(2000);
    EXPECT_EQ(line.view().shift_jis, "\x93\xFC\x97\xCD : 2000 \x83\x6F\x83\x43\x83\x67\n");
    EXPECT_EQ(line.view().utf8, "\xE5\x85\xA5\xE5\x8A\x9B : 2000 \xE3\x83\x90\xE3\x82\xA4\xE3\x83\x88\n");
    EXPECT_EQ(line.view().utf16, u"\u5165\u529B : 2000 \u30D0\u30A4\u30C8\n");
}

}  // namespace
