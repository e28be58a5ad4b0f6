#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// The web view of the inbox. It lives in a plug-in of its own, loaded when the inbox is first shown, so that the
// web engine costs the app's start nothing.
class InboxView {
public:
    // What the view may load, decided by the app: InboxPolicy.
    struct Rules {
        std::function<bool(const QUrl& url, bool isMainFrame, bool linkActivated)> allow;
        // Called for a navigation the view refused, and for a page's request for a new window.
        std::function<void(const QUrl& url, bool linkActivated)> refused;
        std::function<void(const QUrl& url)> newWindow;
    };

    virtual ~InboxView() = default;
    virtual QWidget* widget() = 0;
    // Loads `url` when it is another address; reloads the page shown now when only `reloadToken` moved on.
    virtual void show(const QUrl& url, int reloadToken) = 0;

    // The view of the plug-in beside the app; nothing, and the reason on standard error, when it cannot be loaded.
    static std::unique_ptr<InboxView> load(QWidget* parent, Rules rules);
};

// What the plug-in exports under this name.
using MakeInboxView = InboxView* (*)(QWidget* parent, InboxView::Rules rules);
inline constexpr char makeInboxViewSymbol[] = "makeInboxView";
