#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/SitesLock.h"
#include "vnta/Command.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What `vnta nginx` and `vnta server` read and change: nginx and its setup, the site list, the sites' PHP
// environments and the save road. `server` holds the site lock from reading the list to the end of its saves.
struct ServerChoice {
    std::function<bool()> nginxInstalled;
    // What keeps nginx sites from working now; empty when nothing does.
    std::function<QStringList()> nginxProblems;
    // Installs nginx when it is missing and has Apache load the proxy modules, telling each step before it starts.
    std::function<void(const std::function<void(const QString& step)>& progress)> setUpNginx;

    // Sites can have a PHP-FPM pool of their own, and so nginx, on this setup.
    std::function<bool()> supportsFPM;
    std::function<std::unique_ptr<SitesLock>()> lockSites;
    std::function<QList<Domain>()> sites;
    EnvironmentStore* environments = nullptr;
    // The save road for the whole list, with a restart.
    std::function<void(const QList<Domain>&)> save;

    static ServerChoice live();
};

namespace Commands {

int nginx(const Invocation& invocation, const ServerChoice& servers);
int server(const Invocation& invocation, const ServerChoice& servers);

} // namespace Commands
