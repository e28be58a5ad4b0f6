#pragma once

#include "vintora/Mail/InboxView.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class MailCatcherModel;
class RecipeProgressList;

// The window's mail view: the catcher's own inbox inside the app, all of it or one site's mail, and while the
// catcher is not running, what it is and a button that installs and starts it.
class MailPane : public QWidget {
    Q_OBJECT

public:
    MailPane(MailCatcherModel& model, QWidget* parent = nullptr);

    // `siteNames` are offered by the site picker; mail of a site outside `knownSites` is deleted on a reload.
    void present(const QStringList& siteNames, const QSet<QString>& knownSites);
    std::optional<QString> site() const;
    QUrl inboxURL() const;
    // Refreshes the model and drops the mail of removed sites; the view reloads when some went.
    QCoro::Task<> reload();

private:
    void build();
    void redraw();
    void restyle();
    void showInbox();
    static void openOutside(const QUrl& url);

    MailCatcherModel& m_model;
    QSet<QString> m_knownSites;
    int m_reloadToken = 0;
    std::unique_ptr<InboxView> m_view;

    QComboBox* m_site = nullptr;
    QLabel* m_offSymbol = nullptr;
    QLabel* m_off = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_headline = nullptr;
    RecipeProgressList* m_progress = nullptr;
    QLabel* m_installError = nullptr;
    QLabel* m_resyncError = nullptr;
    QLabel* m_noHomebrew = nullptr;
    QPushButton* m_install = nullptr;
};
