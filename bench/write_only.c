/* The least that a process writing a file can cost: it creates the file
 * named on its command line, writes 4 KiB of zeros to it and exits. Timed
 * beside the tool by whole_process.py (--writer), it shows what of a run
 * is the process and the file alone, before any reading or coding. */
#define _POSIX_C_SOURCE 200809L /* open and write under a strict C standard too */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    static const char data[4096];
    if (argc != 2) {
        return 2;
    }
    const int file = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0) {
        return 1;
    }
    const int written = write(file, data, sizeof data) == (ssize_t)sizeof data;
    return close(file) == 0 && written ? 0 : 1;
}
