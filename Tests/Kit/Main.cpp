#include <QCoreApplication>

#include <gmock/gmock.h>

// Every test program has a Qt event loop, so that work posted to the main thread can run in a test.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
