#pragma once

#include <QString>
#include <QStringList>

// One run of vnta. Words are counted over the whole command line, program and command word included, so that
// `vnta ssl shop.test on` has four; the first argument is `word(2)`.
struct Invocation {
    QStringList words;

    qsizetype count() const { return words.size(); }
    QString word(qsizetype index) const { return words.value(index); }
    QString command() const { return word(1); }
    // Whether `flag` stands anywhere among the command's own words.
    bool has(const QString& flag) const { return words.indexOf(flag, 2) >= 0; }
};

// A handler does the command's work and returns the exit status: 0 when it did it, 1 for misuse or a refusal it
// printed. A failure it does not handle is thrown, and becomes one "Error: " line and status 1.
using Handler = int (*)(const Invocation&);

// Prints `line`, one of `Usage`, and returns 1.
int usage(const char* line);
