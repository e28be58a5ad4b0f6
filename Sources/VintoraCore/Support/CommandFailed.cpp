#include "VintoraCore/Support/CommandFailed.h"

CommandFailed::CommandFailed(QString detail)
    : Error(QStringLiteral("Command failed: ") + detail)
    , m_detail(std::move(detail))
{
}
