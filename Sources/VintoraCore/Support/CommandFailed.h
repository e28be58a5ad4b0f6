#pragma once

#include "VintoraCore/Support/Error.h"

// A command that exited with a status other than 0, or was ended by a signal. `detail` is what it said: its trimmed
// standard error, or its standard output as printed when standard error held only white space. Callers that look
// into a failure match on `detail`.
class CommandFailed : public Error {
public:
    explicit CommandFailed(QString detail);

    const QString& detail() const noexcept { return m_detail; }

private:
    QString m_detail;
};
