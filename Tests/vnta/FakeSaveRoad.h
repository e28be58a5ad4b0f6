#pragma once

#include "Kit/StoredSites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Support/Error.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// A failure of the save road, and whether it had written files before it stopped.
struct SaveFailure {
    QString message;
    bool wrote = false;
};

// The site list of a command that changes a site's environment: `files` under a lock in a temporary home, the
// environments beside it, and saves that must keep the list as it is. Each save records what the store held for
// shop.test, runs `duringSave`, then throws the next of `failures`; a save beyond them succeeds.
struct FakeSaveRoad {
    explicit FakeSaveRoad(const QList<Domain>& stored)
    {
        files.onDisk = stored;
        files.lockFile = home.file("sites.lock");
        files.eachSave = [this, stored](const QList<Domain>& sites, const SaveOptions&) {
            EXPECT_EQ(sites, stored);
            saved.append(environments.environment("shop.test"));
            duringSave();
            if (saved.size() <= failures.size()) {
                const SaveFailure& failure = failures[saved.size() - 1];
                throw Error(failure.message, failure.wrote ? Error::Written::unknown : Error::Written::nothing);
            }
        };
    }

    TemporaryFolder home;
    EnvironmentStore environments{home.file("config/environments.json")};
    StoredSites files;
    QList<SaveFailure> failures;
    std::function<void()> duringSave = [] {};
    QList<std::optional<SiteEnvironment>> saved;
};
