#pragma once

#include "Kit/TemporaryFolder.h"

#include <QByteArray>

// Points HOME at a temporary folder for the life of a test, so that what the system keeps per account lands there.
class TemporaryHome : public TemporaryFolder {
public:
    TemporaryHome()
        : m_saved(qgetenv("HOME"))
    {
        qputenv("HOME", path().toUtf8());
    }
    ~TemporaryHome() { qputenv("HOME", m_saved); }

private:
    QByteArray m_saved;
};
