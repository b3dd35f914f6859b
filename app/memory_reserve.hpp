// Memory held back for the way out of a run that has run out.
//
// Running out of memory ends a run through std::bad_alloc, like every other
// failure, so that the output is let go of and the message written as for
// any failed run. But a thrown exception needs memory of its own: where the
// system has none left, and the C++ runtime's emergency pool could not be
// had either (an address-space limit can leave the process just enough to
// start), the throw itself ends the process with std::terminate instead.
// So a run holds a reserve from its start and gives it back at the first
// allocation that fails, just before the std::bad_alloc is thrown: the
// exception, the unwinding and the failure's message then take what the
// reserve held.
#pragma once

namespace torvik::app {

/// Takes the reserve and sets the handler that gives it back when an
/// allocation fails. False if the reserve itself cannot be had: the run has
/// too little memory to start.
bool hold_memory_reserve();

}  // namespace torvik::app
