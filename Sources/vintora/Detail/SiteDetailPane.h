#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Records/SiteEnvironment.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "vintora/Detail/SiteBanners.h"

#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class AdaptiveButtonRow;
class OffloadedCard;
class SiteSizeStore;

// The "More" menu of a site: templates, its address, its database, offloading and deleting. An offloaded site
// keeps only what does not touch its folder.
QMenu* siteMoreMenu(const QList<SiteTemplate>& templates, bool isOffloaded, bool supportsFPM, QWidget* parent);

// The right-hand pane of the selected site: banners, name and sizes, status and SSL, the action row, the offloaded
// card, the generated configuration and, at the bottom, the live logs that the window puts in. It changes nothing
// itself: every edit and action goes out as a signal, and the window carries it out.
class SiteDetailPane : public QScrollArea {
    Q_OBJECT

public:
    struct Services {
        std::function<QMap<QString, OffloadRecord>()> records;
        std::function<std::optional<SiteEnvironment>(const QString& site)> environment;
        std::function<QString(const Domain& site)> vhostConfig;
        // The vhosts file Apache really loads.
        std::function<QString()> vhostsPath;
        std::function<QList<SiteTemplate>()> templates;
        std::function<bool()> supportsFPM;
        static Services live();
    };

    SiteDetailPane(SiteSizeStore& sizes, Services services, QWidget* parent = nullptr);

    // Shows `site`; the list is what a measurement of its size needs to leave out nested sites.
    void present(const Domain& site, const QList<Domain>& domains);
    const std::optional<Domain>& site() const { return m_site; }
    // Apache refused the configuration that a change of the shown site wrote; shown until "Revert" or until another
    // site is shown.
    void showConfigError(const ConfigError& error);
    const std::optional<ConfigError>& configError() const { return m_configError; }
    // The log pane of the shown site, which the window makes; the pane owns it from now on.
    void setLogPane(QWidget* logs);

    QCheckBox* sslSwitch() const { return m_ssl; }
    QMenu* moreMenu() const { return m_moreMenu; }

signals:
    // The site with its SSL flag or folder changed, to be saved.
    void siteEdited(const Domain& site);
    void editRequested();
    void offloadRequested();
    void archiveRequested();
    void restoreRequested();
    void markRestoredRequested();
    void deleteRequested();
    void openBrowserRequested();
    void openLogsRequested();
    void openFinderRequested();
    void openTerminalRequested();
    void dumpRequested();
    void importRequested();
    void applyTemplateRequested(const SiteTemplate& siteTemplate);
    void renameFolderRequested(const QString& folder);
    void regenerateCertificateRequested();
    void revealCertificatesRequested();
    void revealFolderRequested(const QString& folder);
    // "Revert" in the rejected-configuration banner: the change that Apache refused is to be undone.
    void configRevertRequested();

private:
    void build();
    void buildBanner(QVBoxLayout* layout);
    void buildHeader(QVBoxLayout* layout);
    void buildActions(QVBoxLayout* layout);
    void buildConfig(QVBoxLayout* layout);
    void redraw();
    void restyle();
    void clearConfigError();
    void measure();
    void toggleConfig();
    void setSSL(bool on);
    // Asks for the site's new folder and hands the site on with it.
    void relocate();

    SiteSizeStore& m_sizes;
    Services m_services;
    std::optional<Domain> m_site;
    QList<Domain> m_domains;
    bool m_measuring = false;
    bool m_configExpanded = false;
    // Which presentation a running measurement belongs to.
    int m_generation = 0;

    std::optional<ConfigError> m_configError;
    ConfigErrorBanner* m_configBanner = nullptr;
    MissingFolderBanner* m_missingBanner = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_aliases = nullptr;
    QLabel* m_sizeChip = nullptr;
    QLabel* m_dot = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_ssl = nullptr;
    QToolButton* m_certificate = nullptr;
    AdaptiveButtonRow* m_actions = nullptr;
    QToolButton* m_terminal = nullptr;
    QToolButton* m_more = nullptr;
    QMenu* m_moreMenu = nullptr;
    OffloadedCard* m_offloaded = nullptr;
    QPushButton* m_configToggle = nullptr;
    QPushButton* m_configLink = nullptr;
    QWidget* m_configButtons = nullptr;
    QTextEdit* m_config = nullptr;
    QVBoxLayout* m_logs = nullptr;
};
