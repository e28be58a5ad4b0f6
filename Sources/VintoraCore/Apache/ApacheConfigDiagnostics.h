#pragma once

#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A failed configuration test or restart, explained: one line that stands for it, the path and site it concerns,
// and advice that names the place in the app or the command that fixes it.
struct ApacheConfigDiagnosis {
    QString rawOutput;
    QString summary;
    // Never empty.
    QStringList hints;
    std::optional<QString> affectedDomain;
    // The first absolute path in the output.
    std::optional<QString> affectedPath;

    // What a dismissal is remembered by.
    const QString& signature() const { return summary; }

    bool operator==(const ApacheConfigDiagnosis&) const = default;
};

namespace ApacheConfigDiagnostics {

// The test command of a restart command that ends in an apachectl or httpd program and " restart":
// "sudo /opt/homebrew/bin/apachectl restart" gives "sudo /opt/homebrew/bin/apachectl -t".
std::optional<QString> configTestCommand(const QString& restartCommand);

struct TestResult {
    bool ok = false;
    QString output;
};

// Runs the test command of `restartCommand` with /bin/sh, standard output and error together, and blocks until it
// ends. A Homebrew Apache converted for several accounts is tested through its test copy. Nothing when there is no
// test command or it cannot be started, also when its program is not installed. Bytes that are not UTF-8 become U+FFFD,
// so that no output is lost.
std::optional<TestResult> configTest(const QString& restartCommand);

// What the advice refers to besides the output itself.
struct DiagnosisContext {
    // The site list, to name the site whose folder holds the affected path; callers with no list of their own pass
    // the current one.
    QList<Domain> domains;
    // The vhosts file in use, whose "-bak-" copies a syntax error may be undone from.
    QString vhostsPath;
    // httpd.conf is converted for several accounts, so the test needs sudo.
    bool converted = false;
    QString restartCommand;
};

// Nothing when the output holds only blank lines and "Syntax OK".
std::optional<ApacheConfigDiagnosis> diagnose(const QString& output, const DiagnosisContext& context);

// The advice for `output`, naming `domain` when it is known.
QStringList hints(const QString& output, const std::optional<QString>& domain, const DiagnosisContext& context);

} // namespace ApacheConfigDiagnostics
