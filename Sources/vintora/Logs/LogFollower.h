#pragma once

#include "VintoraCore/Logs/LogTailer.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "vintora/Logs/LogBuffer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Follows one site's log files into a `LogBuffer`: its Apache access and error logs and, with a PHP environment of
// its own, its PHP-FPM master log and PHP error log. The tailer reads on a thread of its own; the lines reach the
// buffer on the interface thread, and a batch of a tailer that was replaced meanwhile is dropped.
class LogFollower : public QObject {
    Q_OBJECT

public:
    struct Setting {
        QString apacheLogDir;
        QString fpmRoot;
        // The site's PHP environment as stored now.
        std::function<std::optional<SiteEnvironment>(const QString& site)> environment;
        qint64 initialBytes = 0x40000;
        std::chrono::milliseconds pollInterval{1000};
        qint64 maxLineBytes = 0x100000;

        // The shared environment store (read again first), PHP-FPM's root and the site's Apache log folder.
        static Setting live(const Domain& site);
    };

    LogFollower(Domain site, Setting setting, QObject* parent = nullptr);
    ~LogFollower() override;

    LogBuffer& buffer() { return m_buffer; }
    const LogBuffer& buffer() const { return m_buffer; }
    const QList<LogSource>& sources() const { return m_sources; }
    bool following() const { return m_tailer != nullptr; }
    // Any of the followed files is there.
    bool filesExist() const;

    // Works out the files and follows them with a new tailer, which reads each file's recent tail again: the lines
    // shown so far go, so that none is listed twice. The filters and the pause stay.
    void start();
    // Stops following and lets the tailer go.
    void stop();
    // The app went to the background: the tailer stops but keeps its place in every file.
    void suspend();
    // The app is in front again: the kept tailer goes on where it stopped.
    void resume();
    // The site as the list was read again: a change of its PHP version or server changes its files, which are then
    // followed afresh.
    void siteChanged(const Domain& site);

signals:
    // The buffer changed: lines came, or were cleared by a new start.
    void linesChanged();

private:
    QList<LogSource> currentSources() const;
    void follow();

    Domain m_site;
    Setting m_setting;
    LogBuffer m_buffer;
    QList<LogSource> m_sources;
    std::unique_ptr<LogTailer> m_tailer;
    // Which tailer a batch came from, so that a late batch of a stopped or replaced one is dropped; a batch sent
    // before the app went to the background still counts.
    int m_generation = 0;
};
