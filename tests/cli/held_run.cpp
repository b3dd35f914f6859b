// A stand-in for a terminal user who holds a run at its first text, changes
// the file system meanwhile, and then lets the run go on or ends it: the
// moment when the output is complete but the run has not yet succeeded.
//
//   held_run EVENT ACTION PROGRAM [ARGUMENT...]
//
// PROGRAM runs with its standard output on a pseudo-terminal of its own, in
// a process group in the terminal's background, with TOSTOP set: the system
// itself stops it (SIGTTOU) at its first write to the terminal, without a
// moment's guessing. The tool writes its first text of an expansion only
// once every byte of the output is written. Then ACTION runs under /bin/sh
// in the current folder (":" does nothing), and EVENT decides the rest:
//   INT, TERM, XFSZ
//               the signal is sent and the program continued: a user's
//               Ctrl+C or a kill while the run was held;
//   HANGUP      the terminal goes away (its master side is closed) and the
//               program continued: its texts can no longer be written;
//   RESUME      the program is brought to the terminal's foreground and
//               continued: it goes on as if nothing had held it.
// Standard error and standard input are this program's own; what the
// program writes to the terminal is passed on to this program's standard
// output, byte for byte (the terminal's output processing is off).
//
// Exit status: the program's own; 128 plus the number of the signal that
// ended it, as a shell reports it; 125 if the program ended without writing
// a text; 126 if it could not be started, held or its ACTION run.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifdef __APPLE__
#include <util.h>
#else
#include <pty.h>
#endif

namespace {

constexpr int ENDED_UNHELD = 125;
constexpr int NOT_RUN = 126;

int not_run(const char* what)
{
    std::fprintf(stderr, "held_run: %s: %s\n", what, std::strerror(errno));
    return NOT_RUN;
}

int status_of(int status)
{
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int wait_for(pid_t pid, int options)
{
    int status = 0;
    while (waitpid(pid, &status, options) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

/// Runs `action` under /bin/sh; whether it succeeded.
bool run_action(const char* action)
{
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", action, static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = wait_for(pid, 0);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Passes on what the terminal shows until no one holds its other side.
void pass_on(int master)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return;  // EIO once the program's side has closed
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        return NOT_RUN;
    }
    const std::string event = argv[1];
    if (event != "INT" && event != "TERM" && event != "XFSZ" && event != "HANGUP" && event != "RESUME") {
        return NOT_RUN;
    }
    // This process leads a session of its own, with the new terminal as its
    // controlling terminal; it is told of the terminal's hang-up and of its
    // own changes of the foreground, and needs neither.
    if (setsid() < 0) {
        return not_run("setsid");
    }
    signal(SIGHUP, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        return not_run("openpty");
    }
    if (ioctl(terminal, TIOCSCTTY, 0) != 0) {
        return not_run("TIOCSCTTY");
    }
    termios settings{};
    if (tcgetattr(terminal, &settings) != 0) {
        return not_run("tcgetattr");
    }
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag |= TOSTOP;
    if (tcsetattr(terminal, TCSANOW, &settings) != 0) {
        return not_run("tcsetattr");
    }

    const pid_t pid = fork();
    if (pid < 0) {
        return not_run("fork");
    }
    if (pid == 0) {
        // A group of its own, which is not the terminal's foreground; the
        // signals this process ignores are the program's to take as usual.
        setpgid(0, 0);
        signal(SIGHUP, SIG_DFL);
        signal(SIGTTOU, SIG_DFL);
        dup2(terminal, STDOUT_FILENO);
        close(terminal);
        close(master);
        execv(argv[3], argv + 3);
        _exit(NOT_RUN);
    }
    setpgid(pid, pid);  // as the child does: whichever comes first

    const int held = wait_for(pid, WUNTRACED);
    if (held < 0) {
        return not_run("waitpid");
    }
    if (!WIFSTOPPED(held)) {
        std::fputs("held_run: the program ended without writing a text\n", stderr);
        return ENDED_UNHELD;
    }
    if (!run_action(argv[2])) {
        kill(pid, SIGKILL);
        wait_for(pid, 0);
        std::fputs("held_run: the action failed\n", stderr);
        return NOT_RUN;
    }

    if (event == "INT" || event == "TERM" || event == "XFSZ") {
        kill(pid, event == "INT" ? SIGINT : event == "TERM" ? SIGTERM : SIGXFSZ);
    } else if (event == "HANGUP") {
        close(master);
        master = -1;
    } else if (tcsetpgrp(terminal, pid) != 0) {
        return not_run("tcsetpgrp");
    }
    close(terminal);
    kill(pid, SIGCONT);
    if (master >= 0) {
        pass_on(master);
    }
    const int status = wait_for(pid, 0);
    return status < 0 ? not_run("waitpid") : status_of(status);
}
