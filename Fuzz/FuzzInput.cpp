/*
 * Turns a fuzz input into bytes, text and parts, and stops the run with an abort when a property
 * fails.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace FuzzInput {

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

QStringList parts(const QString& text)
{
    // An empty text still gives one part, itself empty.
    return text.split(QStringLiteral("\n--\n"));
}

void require(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

} // namespace FuzzInput
