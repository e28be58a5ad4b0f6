#pragma once

#include "VintoraCore/Sites/SiteHealthCheck.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

using SiteHealthCheck::MissingSite;

// The decisions of the missing-folder repair, site by site: recreate the folder with a placeholder page (the
// default), point the site at another folder, remove it, or leave it for now.
class SiteHealthPlan {
public:
    enum class Resolution { placeholder, relocate, remove, ignore };
    // "Recreate", "Relocate…", "Remove", "Leave": the choices in their order.
    static QString label(Resolution resolution);

    // What goes back to the window; sites that got a placeholder are not in it, their folder is there again.
    struct Decisions {
        QList<MissingSite> remove;
        QMap<QString, QString> relocate;
        QList<MissingSite> ignore;
        bool operator==(const Decisions&) const = default;
    };

    explicit SiteHealthPlan(QList<MissingSite> sites);

    const QList<MissingSite>& sites() const { return m_sites; }
    Resolution resolution(const QString& site) const;
    // Whether the folder chooser opens now: on choosing "Relocate…" for a site without a chosen folder. Any other
    // choice forgets the folder.
    bool choose(const QString& site, Resolution resolution);
    void relocate(const QString& site, const QString& folder) { m_relocations.insert(site, folder); }
    std::optional<QString> relocation(const QString& site) const;

    // "3 sites point at folders that no longer exist. …"
    QString explanation() const;
    // "<a> to recreate · <b> to relocate · <c> to remove".
    QString summary() const;
    // Every site set to "Relocate…" has its folder.
    bool canApply() const;

    // Every site left for later.
    Decisions later() const;
    // Checks the chosen folders and creates the placeholders, all of them even after a failure; the problems one a
    // line, relocations first, or the decisions. Any thread: the file work is in the two calls.
    std::variant<QString, Decisions> apply(const std::function<void(const MissingSite&)>& createPlaceholder,
                                           const std::function<bool(const QString&)>& isFolder) const;

private:
    QList<MissingSite> m_sites;
    QMap<QString, Resolution> m_choices;
    QMap<QString, QString> m_relocations;
};
