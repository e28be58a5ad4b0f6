#include "vintora/Detail/SiteInspector.h"

#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Forms/FolderChooser.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SiteInspector::SiteInspector(QWidget* parent)
    : QWidget(parent)
    , m_name(new QLineEdit)
    , m_aliases(new QLineEdit)
    , m_problem(plainLabel())
    , m_root(new ElidingLabel)
    , m_https(new QCheckBox(QStringLiteral("HTTPS (port 443)")))
{
    followTextScale(this);
    setMinimumWidth(280);
    setMaximumWidth(420);
    auto* form = new QFormLayout(this);
    // Large text puts a field under its label once the two no longer fit side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(section(QStringLiteral("Identity")));
    m_name->setAccessibleName(QStringLiteral("Server Name"));
    m_aliases->setAccessibleName(QStringLiteral("Server Alias"));
    form->addRow(plainLabel(QStringLiteral("Server Name")), m_name);
    form->addRow(plainLabel(QStringLiteral("Server Alias")), m_aliases);
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->hide();
    form->addRow(m_problem);
    form->addRow(section(QStringLiteral("Filesystem")));
    auto* root = new QHBoxLayout;
    root->addWidget(m_root, 1);
    QPushButton* choose = textButton(QStringLiteral("Choose…"));
    choose->setFlat(true);
    connect(choose, &QPushButton::clicked, this, [this] {
        chooseFolder(window(), {.startIn = m_check.original.path},
                     [this](const QString& folder) { commit(folder, m_check.original.sslEnabled); });
    });
    root->addWidget(choose);
    form->addRow(plainLabel(QStringLiteral("Document Root")), root);
    form->addRow(section(QStringLiteral("Server")));
    form->addRow(m_https);
    // Return commits; leaving the field does not.
    connect(m_name, &QLineEdit::returnPressed, this,
            [this] { commit(m_check.original.path, m_check.original.sslEnabled); });
    connect(m_aliases, &QLineEdit::returnPressed, this,
            [this] { commit(m_check.original.path, m_check.original.sslEnabled); });
    // A click, not every change of the state: setting the state from the site must save nothing.
    connect(m_https, &QCheckBox::clicked, this, [this](bool on) { commit(m_check.original.path, on); });
    Look::shared().watch(this, [this] { restyle(); });
}

void SiteInspector::present(const SiteEditCheck& check)
{
    const bool another = check.original.name != m_check.original.name || check.original.id != m_check.original.id;
    m_check = check;
    const Domain& site = check.original;
    if (another || !m_name->isModified())
        m_name->setText(site.name);
    if (another || !m_aliases->isModified())
        m_aliases->setText(site.aliases);
    m_root->setFullText(site.shortPath());
    m_https->setChecked(site.sslEnabled);
    if (another)
        m_problem->hide();
}

QString SiteInspector::problem() const
{
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void SiteInspector::commit(const QString& path, bool https)
{
    const auto problem = m_check.problem(m_name->text(), m_aliases->text());
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    if (problem) {
        m_https->setChecked(m_check.original.sslEnabled);
        return;
    }
    m_name->setModified(false);
    m_aliases->setModified(false);
    emit committed(m_check.original, m_check.edited(m_name->text(), m_aliases->text(), path, https));
}

QLabel* SiteInspector::section(const QString& title)
{
    QLabel* header = plainLabel(title);
    m_sections.append(header);
    return header;
}

void SiteInspector::restyle()
{
    const Look& look = Look::shared();
    for (QLabel* header : m_sections) {
        header->setFont(look.font({.style = TextStyle::subheadline, .weight = QFont::DemiBold}));
        header->setStyleSheet(QStringLiteral("color: %1;").arg(look.theme().textMuted().name(QColor::HexArgb)));
    }
    m_problem->setFont(look.font({.style = TextStyle::caption}));
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(look.theme().statusError().name(QColor::HexArgb)));
    m_root->setFont(look.font({.monospaced = true}));
    // Room for a few characters of the path, or the row goes under its label.
    m_root->setMinimumWidth(look.rem(100));
}
