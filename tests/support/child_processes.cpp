/*
 * Runs test code in forked children, collects their exit statuses within a time limit and passes
 * single bytes through a pipe. A pid from start_child goes to wait_child or wait_children, which
 * poll until a deadline and kill a child that misses it. A Line must exist before the fork, so
 * that both processes hold its ends.
 */
#include "support/child_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace tess::test {

pid_t start_child(const std::function<int()> &body) {
    // Empties the stdio buffers, so the child cannot write the parent's pending output a second
    // time.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int rc = 99;
    try {
        rc = body();
    } catch (...) {
        rc = 99;
    }
    _exit(rc);
}

namespace {

using Clock = std::chrono::steady_clock;

int wait_until(pid_t child, Clock::time_point deadline) {
    if (child <= 0)
        return -1;
    for (;;) {
        int status = 0;
        pid_t got = waitpid(child, &status, WNOHANG);
        if (got == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (got < 0)
            return -1;
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, so no zombie remains.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

int wait_child(pid_t child, double seconds) { return wait_until(child, after(seconds)); }

std::vector<int> wait_children(const std::vector<pid_t> &children, double seconds) {
    // One deadline for all children: the seconds are not counted anew for each.
    Clock::time_point deadline = after(seconds);
    std::vector<int> out;
    for (pid_t child : children)
        out.push_back(wait_until(child, deadline));
    return out;
}

}  // namespace tess::test

#include <poll.h>

namespace tess::test {

Line::Line() {
    if (pipe(ends) != 0)
        ends[0] = ends[1] = -1;
}

Line::~Line() {
    for (int fd : ends)
        if (fd >= 0)
            close(fd);
}

void Line::send(char c) {
    if (ends[1] >= 0 && write(ends[1], &c, 1) != 1)
        perror("Line::send");
}

char Line::receive(double seconds) {
    // '\0' means time ran out, the pipe is missing or the other side closed, so it is no use as a
    // message.
    pollfd p{ends[0], POLLIN, 0};
    if (ends[0] < 0 || poll(&p, 1, static_cast<int>(seconds * 1000)) != 1)
        return '\0';
    char c = '\0';
    return read(ends[0], &c, 1) == 1 ? c : '\0';
}

}  // namespace tess::test
