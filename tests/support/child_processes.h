// Several real processes at once: a test starts children that run side
// by side and waits for all of them, never without bound.
#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

namespace tess::test {

// Forks; the child runs body and exits with its return value (a thrown
// exception exits with 99).  Returns the child's id, or -1.
pid_t start_child(const std::function<int()> &body);

// Waits for child; when it has not ended within seconds it is killed.
// Returns its exit status, or -1 when it did not exit normally (killed,
// crashed or timed out).
int wait_child(pid_t child, double seconds);

// Waits for every child as wait_child does, all within one deadline.
std::vector<int> wait_children(const std::vector<pid_t> &children, double seconds);

}  // namespace tess::test

namespace tess::test {

// A one-way line between two processes for the steps of a test: one side
// sends single bytes, the other waits for the next one with a bound.
struct Line {
    Line();   // a pipe
    ~Line();  // closes both ends still open
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    void send(char c);
    // The next byte, or '\0' when none came within seconds (or the other
    // side closed the line).
    char receive(double seconds = 10);
    int ends[2] = {-1, -1};
};

}  // namespace tess::test
