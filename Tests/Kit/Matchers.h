#pragma once

#include <QString>

#include <gmock/gmock.h>

// Text that contains `part`, for Qt's text types where gmock's HasSubstr wants standard strings.
MATCHER_P(ContainsText, part, "contains \"" + QString(part).toStdString() + "\"")
{
    return QString(arg).contains(QString(part));
}
