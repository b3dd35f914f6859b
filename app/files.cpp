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
    : handle_(platform::open_output(path))
{
    if (handle_ == platform::NO_FILE) {
        // An input that cannot be written to, a read-only file say, is no
        // less the input: the message says what the user got wrong.
        throw ToolFailure(platform::names_file(path, input.handle()) ? Failure::SameFile : Failure::OutputNotCreated);
    }
    // Judged on the two open files, so that no other spelling, link or
    // length of a name can hide the input behind the output; emptying the
    // output would destroy the data before a byte of it was read.
    if (platform::same_file(handle_, input.handle())) {
        platform::close_file(handle_);
        throw ToolFailure(Failure::SameFile);
    }
    regular_ = platform::is_regular(handle_);
}

OutputFile::~OutputFile()
{
    if (handle_ == platform::NO_FILE) {
        return;
    }
    if (writing_) {
        if (regular_) {
            platform::make_empty(handle_);
        }
        platform::keep_on_interruption();
    }
    platform::close_file(handle_);
}

void OutputFile::begin_writing()
{
    // Marked first: an interruption in between finds the file emptied, or
    // empties it itself.
    writing_ = true;
    if (regular_) {
        platform::empty_on_interruption(handle_);
        if (!platform::make_empty(handle_)) {
            throw ToolFailure(Failure::OutputWriteFailed);
        }
    }
}

void OutputFile::write(std::span<const std::uint8_t> bytes)
{
    if (!writing_) {
        begin_writing();
    }
    if (!platform::write_all(handle_, bytes)) {
        throw ToolFailure(Failure::OutputWriteFailed);
    }
}

void OutputFile::close()
{
    if (!writing_) {
        begin_writing();  // a run whose output is empty still replaces what was there
    }
    platform::keep_on_interruption();
    const platform::FileHandle handle = handle_;
    handle_ = platform::NO_FILE;
    if (!platform::close_file(handle)) {
        throw ToolFailure(Failure::OutputWriteFailed);
    }
}

}  // namespace torvik::app
