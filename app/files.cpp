#include "files.hpp"

#include "failure.hpp"

namespace torvik::app {

InputFile::InputFile(const std::filesystem::path& path) : handle_(platform::open_input(path))
{
    if (handle_ == platform::NO_FILE) {
        throw ToolFailure(Failure::InputNotOpened);
    }
}

InputFile::~InputFile()
{
    platform::close_file(handle_);
}

std::size_t InputFile::read(std::span<std::uint8_t> buffer)
{
    const std::optional<std::size_t> got = platform::read_some(handle_, buffer);
    if (!got) {
        throw ToolFailure(Failure::InputReadFailed);
    }
    return *got;
}

OutputFile::OutputFile(const std::filesystem::path& path, const InputFile& input)
{
    const platform::OpenedOutput opened = platform::open_output(path);
    if (opened.awaits_reader) {
        // Neither the input, a regular file, nor a standard stream: one
        // that was this FIFO would have made its reader come before the run.
        awaited_ = path;
        return;
    }
    if (opened.file == platform::NO_FILE && !opened.missing) {
        // An input that cannot be written to, a read-only file say, is no
        // less the input: the message says what the user got wrong.
        throw ToolFailure(platform::names_file(path, input.handle_) ? Failure::SameFile : Failure::OutputNotCreated);
    }
    guarded_ = opened.regular || opened.missing;
    handle_ = guarded_ ? platform::NO_FILE : opened.file;  // a guarded one is the platform layer's to close
    if (opened.file != platform::NO_FILE) {
        // Judged on the two open files, so that no other spelling, link or
        // length of a name can hide the input behind the output; writing
        // the output would destroy the data before a byte of it was read.
        if (platform::same_file(opened.file, input.handle_)) {
            discard();
            throw ToolFailure(Failure::SameFile);
        }
        // Opened again by name, the caller's standard stream would lose its
        // position and append mode (a log that `>>` extends would be
        // overwritten from its start), and its texts would mix with the data.
        if (const StandardStreams standard = platform::standard_streams_of(opened.file); standard.any()) {
            discard();
            handle_ = platform::standard_handle(!standard.output);
            standard_streams_ = standard;
            return;
        }
    }
    if (guarded_) {
        handle_ = platform::guard_output();
        if (handle_ == platform::NO_FILE) {
            guarded_ = false;  // nothing was made, and nothing is held any more
            throw ToolFailure(Failure::OutputNotCreated);
        }
    }
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::discard()
{
    bool left_in_place = false;
    if (guarded_) {
        left_in_place = platform::discard_guarded() == platform::Discarded::LeftInPlace;
    } else if (handle_ != platform::NO_FILE && !standard_streams_.any() && !finished_) {
        platform::close_file(handle_);
    }
    guarded_ = false;
    handle_ = platform::NO_FILE;
    return left_in_place;
}

void OutputFile::begin_writing()
{
    writing_ = true;
    if (!awaited_.empty()) {
        handle_ = platform::open_awaited_reader(awaited_);
        awaited_.clear();
        if (handle_ == platform::NO_FILE) {
            throw ToolFailure(Failure::OutputNotCreated);
        }
    }
    if (guarded_ && !platform::begin_writing_guarded()) {
        throw ToolFailure(Failure::OutputWriteFailed);
    }
}

void OutputFile::write(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return;  // nothing is lost for it: an output written in place keeps what it held
    }
    if (!writing_) {
        begin_writing();
    }
    if (!platform::write_all(handle_, bytes)) {
        throw ToolFailure(Failure::OutputWriteFailed);
    }
}

void OutputFile::finish()
{
    if (!writing_) {
        begin_writing();  // a run whose output is empty still replaces what was there
    }
    finished_ = true;
    if (standard_streams_.any()) {
        return;  // the caller's, left open
    }
    const bool stored = guarded_ ? platform::finish_guarded() : platform::close_file(handle_);
    if (!stored) {
        throw ToolFailure(Failure::OutputWriteFailed);
    }
}

void OutputFile::keep()
{
    if (guarded_) {
        // Still guarded where the output cannot take the name: the failure
        // lets go of it through discard(), which says what was left.
        if (!platform::keep_guarded()) {
            throw ToolFailure(Failure::OutputNotCreated);
        }
        guarded_ = false;
        handle_ = platform::NO_FILE;
    }
}

void note_unremoved_output_with(platform::UnremovedNote note)
{
    platform::note_unremoved_output_with(note);
}

}  // namespace torvik::app
