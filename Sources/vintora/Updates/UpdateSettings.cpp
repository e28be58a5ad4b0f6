/*
 * Shows the updater's state in a small form and passes the user's clicks on to it. The form keeps
 * no settings of its own: a click goes to the updater, whose changed signal leads back to refresh,
 * which reads everything anew.
 */
#include "vintora/Updates/UpdateSettings.h"

#include "vintora/Controls/SheetParts.h"
#include "vintora/Theme/Look.h"
#include "vintora/Updates/Updater.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UpdateSettings::UpdateSettings(Updater& updater, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_automatic(new QCheckBox(QStringLiteral("Automatically check for updates")))
    , m_checkNow(new QPushButton(QStringLiteral("Check Now")))
    , m_lastChecked(styledLabel({}, {.style = TextStyle::caption}, ThemeToken::textMuted))
{
    auto* row = new QHBoxLayout;
    row->addWidget(m_automatic);
    row->addStretch();
    row->addWidget(m_checkNow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styledLabel(QStringLiteral("Updates"), {.style = TextStyle::headline}));
    layout->addLayout(row);
    layout->addWidget(m_lastChecked);
    Look::shared().watch(this, [layout] { layout->setSpacing(Look::shared().rem(10)); });
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool on) { m_updater.setAutomaticallyChecks(on); });
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    connect(&m_updater, &Updater::changed, this, &UpdateSettings::refresh);
    refresh();
}

// The text tells how long ago the last check was, so it goes stale with time and is built again at
// each showing.
void UpdateSettings::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

void UpdateSettings::refresh()
{
    // Without this, a setChecked that changes the box would emit toggled, and showing the setting
    // would write it back and emit changed again.
    const QSignalBlocker quiet(m_automatic);
    m_automatic->setChecked(m_updater.automaticallyChecks());
    m_checkNow->setEnabled(m_updater.canCheckForUpdates());
    m_lastChecked->setText(lastCheckedText(m_updater.lastCheckDate()));
}
