#include "vintora/MainWindow/SizeProgressBar.h"

#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/Spinner.h"
#include "vintora/Theme/Layout.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>

QString sizeProgressText(const SiteSizeStore::Progress& progress)
{
    return QStringLiteral("Calculating sizes %1/%2")
        .arg(std::min(progress.done + 1, progress.total))
        .arg(progress.total);
}

SizeProgressBar::SizeProgressBar(QWidget* parent)
    : QWidget(parent)
    , m_count(new QLabel)
    , m_path(new ElidingLabel)
{
    setObjectName(QStringLiteral("sizeProgress"));
    auto* layout = new QHBoxLayout(this);
    remPadding(layout, 8);
    remSpacing(layout, 6);
    layout->addWidget(new Spinner);
    m_count->setTextFormat(Qt::PlainText);
    layout->addWidget(m_count);
    layout->addWidget(m_path, 1);
    Look::shared().watch(this, [this] {
        Look& look = Look::shared();
        m_count->setFont(look.font({.style = TextStyle::caption, .weight = QFont::Medium}));
        m_path->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
        QPalette muted = m_path->palette();
        muted.setColor(QPalette::WindowText, look.theme().textMuted());
        m_path->setPalette(muted);
    });
    setVisible(false);
}

void SizeProgressBar::setProgress(const std::optional<SiteSizeStore::Progress>& progress)
{
    setVisible(progress.has_value());
    if (!progress)
        return;
    m_count->setText(sizeProgressText(*progress));
    m_path->setFullText(progress->path);
}
