#pragma once

#include "VintoraCore/Sites/RootAccess.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"

#include <QFile>
#include <QStringList>

#include <functional>

// Root as the tests play it: a helper that is ready or not, jobs and scripts recorded, the password dialog answered
// by `answer`.
class FakeRoot final : public RootAccess {
public:
    bool ready = true;
    bool helperRunsApache = true;
    std::optional<QString> liveAccount;
    QList<QStringList> jobs;
    QStringList scripts;
    QList<QStringList> activations;
    // What the staged hosts file held when hosts-install ran.
    QByteArray installedHosts;
    // Does a job's work when the helper is ready, or refuses it by throwing.
    std::function<void(const QStringList&)> onJob = [](const QStringList&) {};
    // Does the activate job's work, or refuses it by throwing.
    std::function<void()> onActivate = [] {};
    // Answers the password dialog; the default accepts and prints nothing.
    std::function<QString(const QString&)> answer = [](const QString&) { return QString(); };

    bool isReady() override { return ready; }
    std::optional<QString> run(const QStringList& job) override
    {
        jobs << job;
        if (!ready)
            return std::nullopt;
        if (job.value(0) == "hosts-install") {
            QFile staged(job.value(1));
            if (staged.open(QIODevice::ReadOnly))
                installedHosts = staged.readAll();
        }
        onJob(job);
        return QString();
    }
    bool apache(const QString& verb) override
    {
        jobs << QStringList{"apache", verb};
        return ready && helperRunsApache;
    }
    void activate(const QString& vhostsFile, const QString& hostsFile) override
    {
        activations << QStringList{vhostsFile, hostsFile};
        onActivate();
    }
    std::optional<QString> activeAccount() override { return liveAccount; }
    QString administrator(const QString& script) override
    {
        scripts << script;
        return answer(script);
    }
};
