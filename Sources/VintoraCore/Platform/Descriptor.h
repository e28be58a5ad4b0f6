#pragma once

#include <utility>

// Owns one open file descriptor and closes it when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) noexcept
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isOpen(); }

    void reset(int fd = -1) noexcept;
    int release() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// The two ends of a pipe, or of a socket pair, both closed on exec.
struct DescriptorPair {
    Descriptor first;
    Descriptor second;
};

// A pipe: `first` reads what is written to `second`. Throws `SystemFailure`, as does `makeSocketPair`.
DescriptorPair makePipe();

// A connected pair of Unix stream sockets, which unlike a pipe can be written without SIGPIPE (`send` with
// MSG_NOSIGNAL).
DescriptorPair makeSocketPair();
