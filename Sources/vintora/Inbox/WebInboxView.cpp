// The inbox's web view: the plug-in that InboxView::load opens. It follows the app's rules for every navigation and
// never opens a window of its own, and it keeps no cookies or cache on disk.
#include "vintora/Mail/InboxView.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

class RuledPage : public QWebEnginePage {
public:
    RuledPage(QWebEngineProfile* profile, InboxView::Rules rules, QObject* parent)
        : QWebEnginePage(profile, parent)
        , m_rules(std::move(rules))
    {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) { m_rules.newWindow(request.requestedUrl()); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        const bool linkActivated = type == NavigationTypeLinkClicked;
        if (m_rules.allow(url, isMainFrame, linkActivated))
            return true;
        m_rules.refused(url, linkActivated);
        return false;
    }

private:
    InboxView::Rules m_rules;
};

class WebInboxView : public InboxView {
public:
    WebInboxView(QWidget* parent, Rules rules)
        : m_view(new QWebEngineView(parent))
    {
        auto* profile = new QWebEngineProfile(m_view);
        m_view->setPage(new RuledPage(profile, std::move(rules), m_view));
        m_view->setAccessibleName(QStringLiteral("Inbox"));
    }

    QWidget* widget() override { return m_view; }

    void show(const QUrl& url, int reloadToken) override
    {
        if (url == m_loaded) {
            if (reloadToken != m_reloadToken)
                m_view->reload();
        } else {
            m_loaded = url;
            m_view->load(url);
        }
        m_reloadToken = reloadToken;
    }

private:
    QWebEngineView* m_view;
    QUrl m_loaded;
    int m_reloadToken = 0;
};

} // namespace

extern "C" Q_DECL_EXPORT InboxView* makeInboxView(QWidget* parent, InboxView::Rules rules)
{
    return new WebInboxView(parent, std::move(rules));
}
