#pragma once

#include <stdexcept>
#include <string>

// A system call that failed: `code` is its errno. Platform/ sits below the core's error base, so callers above
// translate this into the message the user reads.
class SystemFailure : public std::runtime_error {
public:
    SystemFailure(const std::string& what, int code);

    int code() const noexcept { return m_code; }

private:
    int m_code;
};
