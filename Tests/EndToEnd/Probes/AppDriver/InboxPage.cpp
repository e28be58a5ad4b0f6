#include "InboxPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace {

// Runs `script` in the page and waits for its result (10 s).
std::optional<QVariant> evaluate(QWebEngineView& view, const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    view.page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    QElapsedTimer waited;
    waited.start();
    while (!result->has_value() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return *result;
}

InboxAnswer ok(const QString& text = {})
{
    return {.ok = true, .text = text};
}

InboxAnswer error(const QString& why)
{
    return {.ok = false, .text = why};
}

InboxAnswer loaded(QWebEngineView& view)
{
    // The view shows about:blank, complete, until the first page has arrived.
    const auto complete =
        evaluate(view, QStringLiteral("document.readyState === 'complete' && location.href !== 'about:blank'"));
    return ok(complete && complete->toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
}

InboxAnswer text(QWebEngineView& view)
{
    const auto text = evaluate(view, QStringLiteral("document.body ? document.body.innerText : ''"));
    return text ? ok(text->toString().replace(u'\n', u' ')) : error(QStringLiteral("the page did not answer"));
}

// `text` as a string literal of the page's script.
QString scriptString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Clicks with the mouse the link that `findLink`, a script expression, finds or makes in the page.
InboxAnswer clickLink(QWebEngineView& view, const QString& findLink)
{
    const auto centre =
        evaluate(view, QStringLiteral("(() => { const link = %1; if (!link) return null;"
                                      " link.scrollIntoView(); const box = link.getBoundingClientRect();"
                                      " return [box.x + box.width / 2, box.y + box.height / 2]; })()")
                           .arg(findLink));
    const QVariantList at = centre ? centre->toList() : QVariantList();
    if (at.size() != 2)
        return error(QStringLiteral("no such link"));
    const QPoint point(qRound(at[0].toDouble() * view.zoomFactor()), qRound(at[1].toDouble() * view.zoomFactor()));
    QWidget* drawn = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseMove(drawn, point);
    QTest::mouseClick(drawn, Qt::LeftButton, {}, point);
    return ok();
}

QString linkWithText(const QString& text)
{
    return QStringLiteral("[...document.querySelectorAll('a')].find(a => a.textContent.includes(%1))")
        .arg(scriptString(text));
}

QString linkTo(const QString& url)
{
    return QStringLiteral("Object.assign(document.body.insertBefore(document.createElement('a'),"
                          " document.body.firstChild), {href: %1, textContent: 'an outside link',"
                          " style: 'display: block; padding: 20px'})")
        .arg(scriptString(url));
}

InboxAnswer run(QWebEngineView& view, const QString& script)
{
    return evaluate(view, script + QStringLiteral("; true")) ? ok() : error(QStringLiteral("the page did not answer"));
}

} // namespace

extern "C" Q_DECL_EXPORT void inboxCommand(QWidget& widget, const QString& command, const QString& argument,
                                           InboxAnswer& answer)
{
    auto* view = qobject_cast<QWebEngineView*>(&widget);
    if (!view)
        answer = error(QStringLiteral("no inbox view"));
    else if (command == u"loaded")
        answer = loaded(*view);
    else if (command == u"url")
        answer = ok(view->url().toString());
    else if (command == u"text")
        answer = text(*view);
    else if (command == u"click")
        answer = clickLink(*view, linkWithText(argument));
    else if (command == u"follow")
        answer = clickLink(*view, linkTo(argument));
    else if (command == u"run")
        answer = run(*view, argument);
    else
        answer = error("no inbox command " + command);
}
