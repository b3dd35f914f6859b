#include "driver.hpp"

#ifdef _WIN32
// Windows hands its programs the command line as UTF-16 through wmain: a
// narrow argv would come through the ANSI code page, which cannot hold every
// file name and maps some onto look-alikes of other files.
int wmain(int argc, wchar_t** argv)
{
    return torvik::app::run_tool(argc, argv);
}
#else
int main(int argc, char** argv)
{
    return torvik::app::run_tool(argc, argv);
}
#endif
