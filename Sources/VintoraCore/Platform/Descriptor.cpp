#include "VintoraCore/Platform/Descriptor.h"

#include <unistd.h>

void Descriptor::reset(int fd) noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}
