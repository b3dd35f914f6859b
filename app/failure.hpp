// The ways a run of the tool can fail besides the container rules' own
// refusals (nolt::Error). Both are thrown; the driver turns each into its
// message through fatal_error, the one way the tool ends a failed run, and
// names the last two for the exceptions of the language itself.
#pragma once

#include <exception>

namespace torvik::app {

enum class Failure {
    InputNotOpened,     // the input file cannot be opened for reading
    OutputNotCreated,   // the output file cannot be created
    InvalidId,          // the ID after the switch letter is not 0 to 65535
    SameFile,           // the output names the input file itself
    InputReadFailed,    // the system reported a read of the input as failed
    OutputWriteFailed,  // a write, the final flush or the close of the output failed
    StandardOutputFailed,  // a text could not be written to standard output
    StandardErrorFailed,   // a text could not be written to standard error
    ExpandedSizeMismatch,  // a tested file expands to another size than its header records
    ParagraphsMismatch,    // a tested file is not as long as its header's paragraphs record
    OutOfMemory,        // the system could not give the memory that the run needs
    Unexpected,         // any other exception: a fault of the tool's own
};

class ToolFailure : public std::exception {
public:
    explicit ToolFailure(Failure failure) : failure_(failure) {}

    Failure failure() const { return failure_; }
    const char* what() const noexcept override { return "torvik run failed"; }

private:
    Failure failure_;
};

}  // namespace torvik::app
