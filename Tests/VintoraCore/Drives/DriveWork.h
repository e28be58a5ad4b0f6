#pragma once

#include "FakeDriveDatabases.h"
#include "Kit/FakeClock.h"
#include "Kit/FakeRunner.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Drives/DriveRelease.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

#include <sys/types.h>

// What a drive operation runs against: commands, time and drive databases that are fakes, the sites served, and a
// release of the web servers whose graceful restart the root helper counts. The operation's journal and lock live in
// the temporary folder; it reports to `progress` and records the signals it sends in `signalled`.
struct DriveWork : testing::Test {
    TemporaryFolder folder;
    QString journalFile = folder.file("config/folder-rename.json");
    QString lockFile = folder.file("config/drive-ops.lock");
    FakeRunner runner;
    FakeClock clock;
    FakeDriveDatabases databases;
    QList<Domain> sites;
    int graceful = 0;
    QList<std::pair<pid_t, int>> signalled;
    QStringList progress;

    DriveRelease release{{
        .runner = &runner,
        .clock = &clock,
        .sites = [this] { return sites; },
        .reloadNginx = [] {},
        .gracefulCommand = [] { return std::optional<QString>("apachectl graceful"); },
        .helperGraceful =
            [this] {
                ++graceful;
                return true;
            },
        .administrator = [](const QString&, const std::optional<QString>&) { return QString(); },
    }};
};
