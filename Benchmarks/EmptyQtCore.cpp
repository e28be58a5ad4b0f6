#include <QCoreApplication>

// The baseline of the command-line benchmarks: a Qt Core program that starts and ends.
int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    return 0;
}
