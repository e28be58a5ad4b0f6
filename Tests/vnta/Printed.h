#pragma once

#include "Kit/Printing.h"
#include "vnta/Command.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

// What a command printed on standard output, and the status it ended with.
struct Printed {
    int status = -1;
    QString text;

    QStringList lines() const
    {
        QStringList all = text.split(u'\n');
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
};

inline Printed printedBy(const std::function<int()>& command)
{
    testing::internal::CaptureStdout();
    Printed printed;
    printed.status = command();
    std::fflush(stdout);
    printed.text = QString::fromStdString(testing::internal::GetCapturedStdout());
    return printed;
}

inline Invocation words(const QStringList& arguments)
{
    return {QStringList{QStringLiteral("/usr/local/bin/vnta")} + arguments};
}
