// The inbox's web view: the plug-in that InboxView::load opens. It follows the app's rules for every navigation and
// never opens a window of its own, and it keeps no cookies or cache on disk.
#include "vintora/Mail/InboxView.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Whether the user just clicked or pressed a key in the view. The engine reports a load that a page's script starts
// as a clicked link too, and only a link the user really activated may open outside the app: one click, one link.
class RecentInput : public QObject {
public:
    explicit RecentInput(QWidget* view)
        : QObject(view)
    {
        // The engine draws into a child that it makes, and remakes, on its own.
        view->installEventFilter(this);
    }

    // True once for the latest click or key.
    bool take()
    {
        const bool recent = m_last.isValid() && m_last.elapsed() < window;
        m_last.invalidate();
        return recent;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        else if (event->type() == QEvent::MouseButtonRelease || isActivatingKey(*event))
            m_last.start();
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr qint64 window = 1000;

    static bool isActivatingKey(const QEvent& event)
    {
        if (event.type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<const QKeyEvent&>(event).key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }

    QElapsedTimer m_last;
};

class RuledPage : public QWebEnginePage {
public:
    RuledPage(QWebEngineProfile* profile, InboxView::Rules rules, RecentInput& input, QObject* parent)
        : QWebEnginePage(profile, parent)
        , m_rules(std::move(rules))
        , m_input(input)
    {
        // As in the Mac's web view, a page's script opens no window unless the user just clicked.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) { m_rules.newWindow(request.requestedUrl()); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        const bool linkActivated = type == NavigationTypeLinkClicked && m_input.take();
        if (m_rules.allow(url, isMainFrame, linkActivated))
            return true;
        m_rules.refused(url, linkActivated);
        return false;
    }

private:
    InboxView::Rules m_rules;
    RecentInput& m_input;
};

class WebInboxView : public InboxView {
public:
    WebInboxView(QWidget* parent, Rules rules)
        : m_view(new QWebEngineView(parent))
    {
        auto* profile = new QWebEngineProfile(m_view);
        m_view->setPage(new RuledPage(profile, std::move(rules), *new RecentInput(m_view), m_view));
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
