// The process's two standard streams, which carry the tool's texts and can
// carry its data as well.
#pragma once

namespace torvik::app {

/// Which of the standard streams something is, or goes to.
struct StandardStreams {
    bool output = false;  // standard output
    bool error = false;   // standard error

    bool any() const { return output || error; }
};

}  // namespace torvik::app
