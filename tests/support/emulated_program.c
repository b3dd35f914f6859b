/* A program of a cross build as the build machine starts it: under the
 * emulator that runs the build's test programs, given the same arguments
 * and the same environment, nothing added (a shell script in its place
 * would add PWD). The tests of a cross build start programs of the build by
 * path, which the system here cannot run itself; each such program gets
 * one of these, built for the build machine, with the emulator's command
 * (EMULATOR, a list of C strings) and the program (PROGRAM) named in a
 * header of its own, made by torvik_started_program (tests/CMakeLists.txt). The program sees the name
 * that this one was started by as its argv[0]. */
#include "emulated_program.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char* const emulator[] = {EMULATOR};

int main(int argc, char** argv)
{
    const size_t emulator_words = sizeof emulator / sizeof emulator[0];
    /* The emulator's words, -0 and the name, the program, its arguments. */
    char** const words = calloc(emulator_words + 3 + (size_t)argc, sizeof *words);
    size_t count = 0;
    size_t i;
    if (words == NULL) {
        perror("emulated program");
        return 127;
    }
    for (i = 0; i < emulator_words; ++i) {
        words[count++] = (char*)emulator[i];
    }
    words[count++] = (char*)"-0";
    words[count++] = argv[0];
    words[count++] = (char*)PROGRAM;
    for (i = 1; i < (size_t)argc; ++i) {
        words[count++] = argv[i];
    }
    words[count] = NULL;
    execv(words[0], words);
    fprintf(stderr, "emulated program: cannot start %s: %s\n", words[0], strerror(errno));
    return 127;
}
