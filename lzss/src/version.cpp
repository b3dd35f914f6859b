#include "torvik/version.hpp"

namespace torvik {

// Compiled into the library, so it names the release of the library itself,
// not that of the headers a program was built with.
const char* library_version()
{
    return TORVIK_VERSION_STRING;
}

}  // namespace torvik
