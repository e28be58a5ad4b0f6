#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "vintora/Controls/Sheet.h"
#include "vintora/Forms/NewSite.h"
#include "vintora/Forms/PHPSiteSection.h"
#include "vintora/Models/SiteEditCheck.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QPushButton;
class SiteFields;
class TemplateSection;

// The new site of the form, or why it cannot be added: a name and folder that cannot be used, or a name that Apache
// already serves outside the managed block. The name is handed over trimmed and lower-cased.
std::variant<QString, Domain> checkNewSite(const QString& name, const QString& path, bool sslEnabled,
                                           const QList<Domain>& existing, const QList<ExistingSite>& unmanaged);

// The sheet that adds a site. It checks and collects only; the window saves. With a template chosen it asks first
// whether the template can be applied and whether that needs the user's word; meanwhile it cannot be cancelled.
class NewSiteSheet : public Sheet {
    Q_OBJECT

public:
    struct Services {
        PHPSectionServices php;
        // The PHP version a new site gets; blocks.
        std::function<std::optional<QString>()> defaultPHP;
        std::function<QList<ExistingSite>()> unmanaged;
        // Where the root helper lets the folder be when several accounts share Apache; nothing otherwise. Blocks.
        std::function<std::optional<SharedApacheFolders>()> sharedFolders;
        // Without a section the form offers no templates.
        NewSiteTemplates templates;
        static Services live();
    };

    NewSiteSheet(QWidget* window, QList<Domain> existing, Services services);

    SiteFields* fields() const { return m_fields; }
    PHPSiteSection* php() const { return m_php; }
    TemplateSection* templates() const { return m_templates; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The default PHP version has been looked up.
    bool ready() const { return m_ready; }
    bool checkingTemplate() const { return m_checking; }
    // What keeps the site from being added, as the footer shows it.
    QString problem() const;
    void reject() override;

signals:
    // Once at most, right before the sheet closes.
    void added(const NewSite& site);

private:
    void add();
    QCoro::Task<> addWithTemplate(NewSite site);
    void hand(const NewSite& site);
    void showProblem(const QString& problem);
    // The folder's refusal by the root helper, shown as soon as the folder is given.
    std::optional<QString> folderRefusal() const;
    void setChecking(bool checking);
    void refresh();

    QList<Domain> m_existing;
    Services m_services;
    SiteFields* m_fields;
    TemplateSection* m_templates = nullptr;
    PHPSiteSection* m_php;
    QLabel* m_problemSymbol;
    QLabel* m_problem;
    QPushButton* m_cancel;
    QPushButton* m_add;
    std::optional<SharedApacheFolders> m_sharedFolders;
    bool m_ready = false;
    bool m_checking = false;
    // Closed, or gone: a template check that ends afterwards hands nothing over.
    bool m_cancelled = false;
};

// The sheet that changes a site: its name, aliases, folder, SSL and PHP. Saving is disabled while a check fails.
class EditSiteSheet : public Sheet {
    Q_OBJECT

public:
    EditSiteSheet(QWidget* window, SiteEditCheck check, std::optional<SiteEnvironment> environment,
                  PHPSectionServices php);

    SiteFields* fields() const { return m_fields; }
    PHPSiteSection* php() const { return m_php; }
    QPushButton* saveButton() const { return m_save; }

signals:
    // The changed site, with the name it had when the sheet opened.
    void saved(const Domain& original, const Domain& site, const std::optional<SiteEnvironment>& environment);

private:
    void refresh();

    SiteEditCheck m_check;
    SiteFields* m_fields;
    PHPSiteSection* m_php;
    QPushButton* m_save;
};
