// The ways a run can fail. The front end's layers report a failure by
// throwing it; the driver turns it into its message through fatal_error,
// the one way the tool ends a failed run.
#pragma once

#include <exception>

namespace torvik::app {

enum class Failure {
    input_not_opened,    // the input file cannot be opened for reading
    output_not_created,  // the output file cannot be created
    invalid_id,          // the ID after the switch letter is not 0 to 65535
    not_nolt_file,       // expansion input lacks a NOLT header
    not_frbm_file,       // cut input lacks an FRBM header
    input_too_large,     // compression input over 65,536 bytes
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
