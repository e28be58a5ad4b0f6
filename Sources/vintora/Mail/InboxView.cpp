#include "vintora/Mail/InboxView.h"

#include "VintoraCore/Support/Error.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>

// Qt's own modules set the context that every OpenGL context of the program shares through this function; it is
// exported by Qt GUI but declared in none of its public headers.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

// The web engine draws the page in contexts that share with one context of the whole program, which it takes from
// Qt. Qt makes that context while the application starts only when asked to, and making it there delays the
// window's first paint by tens of milliseconds; so it is made here, before the engine is loaded, which then finds
// it as if it had been made at the start. It lasts until the application goes, after the engine's own clean-up.
void makeSharedContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    qAddPostRoutine([] {
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}

} // namespace

std::unique_ptr<InboxView> InboxView::load(QWidget* parent, Rules rules)
{
    makeSharedContext();
    static QLibrary plugin(QCoreApplication::applicationDirPath() + QStringLiteral("/../PlugIns/VintoraInbox"));
    const auto make = reinterpret_cast<MakeInboxView>(plugin.resolve(makeInboxViewSymbol));
    if (!make) {
        printWarning(QStringLiteral("The inbox view could not be loaded: ") + plugin.errorString());
        return nullptr;
    }
    return std::unique_ptr<InboxView>(make(parent, std::move(rules)));
}
