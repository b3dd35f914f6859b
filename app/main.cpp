#include "driver.hpp"

int main(int argc, char** argv)
{
    return torvik::app::run_tool(argc, argv);
}
