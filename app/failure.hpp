// The ways a run of the tool can fail besides the container rules' own
// refusals (nolt::Error). Both are thrown; the driver turns each into its
// message through fatal_error, the one way the tool ends a failed run.
#pragma once

#include <exception>

namespace torvik::app {

enum class Failure {
    input_not_opened,    // the input file cannot be opened for reading
    output_not_created,  // the output file cannot be created
    invalid_id,          // the ID after the switch letter is not 0 to 65535
    same_file,           // the output names the input file itself
    input_read_failed,   // a read of the input failed partway
    output_write_failed, // a write, the final flush or the close of the output failed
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
