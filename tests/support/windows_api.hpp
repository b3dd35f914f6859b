// <windows.h> as the test support uses it: without the min and max macros
// and the rarely used parts, and with the pseudo consoles that came with
// Windows 10 version 1809.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006
#endif
#include <windows.h>

/// CreateProcessW with no security attributes and the inherited
/// environment, tried again when it fails with ERROR_INTERNAL_ERROR (1359).
/// Under heavy load Wine now and then fails to start a program so, though
/// nothing is wrong with the program or its command line, and a try a moment
/// later starts it; Windows itself reports real failures with other codes.
/// Only the start is tried again, never anything that the program does, and
/// after the last try GetLastError() still tells why it failed.
inline BOOL start_process(LPCWSTR application, LPWSTR command_line, BOOL inherit_handles, DWORD flags,
                          LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process)
{
    constexpr DWORD TRIES = 5;
    for (DWORD attempt = 1;; ++attempt) {
        if (CreateProcessW(application, command_line, nullptr, nullptr, inherit_handles, flags, nullptr, directory,
                           startup, process) != 0) {
            return TRUE;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == TRIES) {
            return FALSE;
        }
        Sleep(100 * attempt);
    }
}
