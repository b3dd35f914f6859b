#include "files.hpp"

#include "failure.hpp"

namespace torvik::app {

bool InputFile::open(const char* path)
{
    file_.reset(std::fopen(path, "rb"));
    return file_ != nullptr;
}

std::size_t InputFile::read(std::span<std::uint8_t> buffer)
{
    const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file_.get());
    if (count < buffer.size() && std::ferror(file_.get()) != 0) {
        read_failed_ = true;
    }
    return count;
}

bool OutputFile::open(const char* path)
{
    path_ = path;
    file_.reset(std::fopen(path, "wb"));
    return file_ != nullptr;
}

void OutputFile::discard()
{
    file_.reset();
    if (!path_.empty()) {
        detail::FileHandle emptied(std::fopen(path_.c_str(), "wb"));
    }
}

void OutputFile::write(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return;  // an empty span may have no buffer at all to hand to fwrite
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        write_failed_ = true;
    }
}

bool OutputFile::close()
{
    std::FILE* const file = file_.release();
    if (file == nullptr) {
        return !write_failed_;
    }
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return flushed && closed && !write_failed_;
}

void finish_files(InputFile& input, OutputFile& output)
{
    const bool read_whole = !input.read_failed();
    input.close();
    const bool written = output.close();
    if (!read_whole) {
        output.discard();
        throw ToolFailure(Failure::InputReadFailed);
    }
    if (!written) {
        output.discard();
        throw ToolFailure(Failure::OutputWriteFailed);
    }
}

}  // namespace torvik::app
