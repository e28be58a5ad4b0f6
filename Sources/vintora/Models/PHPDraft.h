#pragma once

#include "VintoraCore/Records/SiteEnvironment.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The PHP settings of a site form while the user edits them: a copy of the stored environment that writes nothing,
// turned back into an environment when the form saves. An empty version means the site keeps Apache's PHP module.
struct PHPDraft {
    // One php.ini override as typed; rows are told apart by `id`, so two rows may hold the same key and value.
    struct IniRow {
        QUuid id = QUuid::createUuid();
        QString key;
        QString value;

        bool operator==(const IniRow&) const = default;
    };

    QString version;
    SiteEnvironment::Server server = SiteEnvironment::Server::apache;
    bool frontController = true;
    QList<IniRow> iniRows;
    // What the draft was made from; it keeps the stored mode.
    SiteEnvironment base;

    // The empty draft: no version, Apache, front controller on, no overrides.
    PHPDraft() = default;
    // The draft of a stored environment, its overrides in key order, each row new; the empty draft for none.
    explicit PHPDraft(const std::optional<SiteEnvironment>& environment);

    bool operator==(const PHPDraft&) const = default;

    bool usesNginx() const { return server == SiteEnvironment::Server::nginx; }

    // What to store: nothing without a version, whatever else the draft holds. Keys and values lose their spaces
    // and tabs at both ends, rows without a key go, and of two rows with one key the later wins. nginx always
    // runs in pro mode; a site leaving nginx goes back to easy unless it keeps overrides.
    std::optional<SiteEnvironment> environment() const;
};
