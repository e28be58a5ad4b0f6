#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

// One request a connection, on a SOCK_SEQPACKET socket: the client sends its arguments, separated by NUL bytes, with
// its standard input, output, error and working folder attached (SCM_RIGHTS) in one message. The server writes what
// the command prints straight to those descriptors, and answers with one int, the exit status, when it is done.

struct Request {
    std::vector<std::string> arguments;
    std::vector<int> descriptors; // standard input, output, error, working folder; the receiver owns them
    uid_t uid = 0;                // of the peer, from SO_PEERCRED
    pid_t pid = 0;
};

// Connects to a server's socket; throws a SystemError when none listens.
int connectTo(const char* path);
// Sends the request with this process's standard streams and working folder.
void sendRequest(int socket, const std::vector<std::string>& arguments);
// The status the server answered, or 1 when it went away without answering.
int receiveStatus(int socket);

// A listening socket at `path`, with the given mode, replacing any left from before.
int listenAt(const char* path, mode_t mode);
// Reads the request waiting on an accepted connection; none when the peer sent nothing usable.
std::optional<Request> receiveRequest(int connection);
void sendStatus(int connection, int status);

// Sends `program` and `arguments` to launchd and exits with its answer: all that launchctl and sandboxctl do.
[[noreturn]] void forwardAndExit(const char* program, std::span<char*> arguments);
