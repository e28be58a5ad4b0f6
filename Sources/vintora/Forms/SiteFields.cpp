#include "vintora/Forms/SiteFields.h"

#include "VintoraCore/Records/Domain.h"
#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Forms/FolderChooser.h"
#include "vintora/Forms/SpacedPathCaption.h"
#include "vintora/Theme/Look.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SiteFields::SiteFields(bool withAliases, QWidget* parent)
    : QWidget(parent)
    , m_name(new QLineEdit)
    , m_folder(new ElidingLabel)
    , m_caption(new SpacedPathCaption)
    , m_ssl(new QCheckBox(QStringLiteral("Enable SSL")))
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    m_name->setAccessibleName(QStringLiteral("Domain"));
    if (!withAliases)
        m_name->setPlaceholderText(QStringLiteral("mysite.local"));
    connect(m_name, &QLineEdit::textChanged, this, &SiteFields::changed);
    form->addRow(plainLabel(QStringLiteral("Domain")), m_name);
    if (withAliases) {
        m_aliases = new QLineEdit;
        m_aliases->setAccessibleName(QStringLiteral("Server Alias"));
        m_aliases->setPlaceholderText(QStringLiteral("optional, e.g. www.mysite.local"));
        connect(m_aliases, &QLineEdit::textChanged, this, &SiteFields::changed);
        form->addRow(plainLabel(QStringLiteral("Server Alias")), m_aliases);
    }
    m_problem = plainLabel();
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->hide();
    form->addRow(m_problem);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    QPushButton* choose = textButton(QStringLiteral("Choose…"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this] {
        chooseFolder(window(),
                     {.title = QStringLiteral("Choose Folder"), .prompt = QStringLiteral("Choose"), .startIn = m_path},
                     [this](const QString& folder) { setPath(Domain::normalizedPath(folder)); });
    });
    folderRow->addWidget(choose);
    form->addRow(plainLabel(QStringLiteral("Folder")), folderRow);
    form->addRow(m_caption);
    m_ssl->setChecked(true);
    form->addRow(m_ssl);
    Look::shared().watch(this, [this] { restyle(); });
    setPath({});
}

QString SiteFields::name() const
{
    return m_name->text();
}

QString SiteFields::aliases() const
{
    return m_aliases ? m_aliases->text() : QString();
}

bool SiteFields::sslEnabled() const
{
    return m_ssl->isChecked();
}

void SiteFields::set(const QString& name, const QString& aliases, const QString& path, bool sslEnabled)
{
    m_name->setText(name);
    if (m_aliases)
        m_aliases->setText(aliases);
    m_ssl->setChecked(sslEnabled);
    setPath(path);
}

void SiteFields::setPath(const QString& path)
{
    m_path = path;
    m_folder->setFullText(path.isEmpty() ? QStringLiteral("No folder chosen") : path);
    m_caption->present(SpacedPath::nudge(path, {}), false);
    restyle();
    emit changed();
}

void SiteFields::showProblem(const QString& problem)
{
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

QString SiteFields::problem() const
{
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void SiteFields::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    // A widget with a style sheet of its own no longer takes the sheet's font.
    m_folder->setFont(look.font({}));
    m_folder->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg((m_path.isEmpty() ? theme.textMuted() : theme.primaryText()).name(QColor::HexArgb)));
    // A style sheet of its own keeps the label from following the form's font.
    m_folder->setFont(look.font({.style = TextStyle::body}));
    m_problem->setFont(look.font({.style = TextStyle::caption}));
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusError().name(QColor::HexArgb)));
}
