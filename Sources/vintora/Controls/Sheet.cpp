#include "vintora/Controls/Sheet.h"

#include "vintora/Theme/Look.h"

#include <QCloseEvent>

Sheet::Sheet(QWidget* window, bool dismissable)
    : QDialog(window)
    , m_dismissable(dismissable)
{
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    Look::shared().watch(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Look::shared().theme().bg());
        setPalette(palette);
    });
}

void Sheet::reject()
{
    if (m_dismissable || m_finishing)
        QDialog::reject();
}

void Sheet::finish()
{
    m_finishing = true;
    QDialog::reject();
    m_finishing = false;
}

void Sheet::closeEvent(QCloseEvent* event)
{
    if (m_dismissable || m_finishing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
