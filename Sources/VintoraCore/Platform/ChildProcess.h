#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

#include <sys/types.h>

// Starts a program as a child that owes nothing to its parent's state: every signal has its default handling, none is
// blocked, and it holds no descriptor but those it is handed. It inherits the environment and the working folder.
struct ChildSpawn {
    QByteArray program;          // an absolute path; the search path is not used
    QList<QByteArray> arguments; // argv[1] onward; argv[0] is `program`
    // (child's descriptor, ours): each of ours appears in the child under that number. Standard input, output and
    // error that are not listed are inherited as they are.
    QList<std::pair<int, int>> descriptors;
    // The child leads a process group of its own, so that it and all it starts can be ended together.
    bool ownProcessGroup = false;
};

// Returns the child's process id; throws `SystemFailure` with the system's reason when it cannot start.
pid_t spawnChild(const ChildSpawn& spawn);

// Told of every child just before it starts, on the thread that starts it, so that a probe can see where the work
// runs. None by default; set it before any child starts.
using SpawnWatcher = void (*)(const ChildSpawn& spawn);
void watchSpawns(SpawnWatcher watcher);

// Waits for the child to end and returns its raw wait status, retrying when a signal interrupts the wait.
int waitForChild(pid_t pid);

// What a program printed on standard output and standard error together, and its raw wait status.
struct ChildOutput {
    int status = 0;
    QByteArray output;
};

// Runs `program` with `arguments` to its end: standard input is the null device, and standard output and standard
// error share one pipe, which is read to its end before the wait, so that a child with much to say cannot stall.
// Throws `SystemFailure` when it cannot start.
ChildOutput runChild(const QByteArray& program, const QList<QByteArray>& arguments);
