#include "VintoraCore/Platform/SocketPeer.h"

#include "VintoraCore/Platform/Descriptor.h"

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <unistd.h>

TEST(SocketPeer, NamesTheAccountAndProcessAtTheOtherEnd)
{
    const auto ends = makeSocketPair();

    EXPECT_EQ(peerUserID(ends.first.get()), ::getuid());
    EXPECT_EQ(peerProcessID(ends.first.get()), ::getpid());
}

TEST(SocketPeer, HasNoAnswerForWhatIsNoConnectedSocket)
{
    const Descriptor unconnected(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto pipe = makePipe();

    for (const int descriptor : {unconnected.get(), pipe.first.get(), -1}) {
        SCOPED_TRACE(descriptor);
        EXPECT_EQ(peerUserID(descriptor), std::nullopt);
        EXPECT_EQ(peerProcessID(descriptor), std::nullopt);
    }
}
