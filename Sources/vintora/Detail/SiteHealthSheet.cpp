#include "vintora/Detail/SiteHealthSheet.h"

#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Forms/FolderChooser.h"
#include "vintora/Forms/WidgetParts.h"
#include "vintora/Theme/Look.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Resolution = SiteHealthPlan::Resolution;
constexpr Resolution resolutions[] = {Resolution::placeholder, Resolution::relocate, Resolution::remove,
                                      Resolution::ignore};

} // namespace

SiteHealthSheet::SiteHealthSheet(QWidget* window, QList<MissingSite> sites)
    : Sheet(window)
    , m_plan(std::move(sites))
    , m_rows(new QVBoxLayout)
    , m_error(plainLabel())
    , m_summary(plainLabel())
    , m_later(textButton(QStringLiteral("Later")))
    , m_apply(textButton(QStringLiteral("Apply")))
{
    followTextScale(this);
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    setFixedSize(look.rem(580), look.rem(460));
    auto* layout = new QVBoxLayout(this);
    QLabel* heading = plainLabel(QStringLiteral("Missing document roots"));
    heading->setFont(look.font({.style = TextStyle::headline}));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusWarn().name(QColor::HexArgb)));
    layout->addWidget(heading);
    QLabel* explanation = plainLabel(m_plan.explanation());
    explanation->setWordWrap(true);
    explanation->setFont(look.font({.style = TextStyle::caption}));
    layout->addWidget(explanation);
    auto* list = new QWidget;
    list->setLayout(m_rows);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setMinimumHeight(look.rem(220));
    layout->addWidget(scroll, 1);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusError().name(QColor::HexArgb)));
    m_error->hide();
    layout->addWidget(m_error);
    auto* bottom = new QHBoxLayout;
    m_summary->setFont(look.font({.style = TextStyle::caption}));
    bottom->addWidget(m_summary);
    bottom->addStretch();
    bottom->addWidget(m_later);
    bottom->addWidget(m_apply);
    m_later->setAutoDefault(false);
    m_apply->setDefault(true);
    layout->addLayout(bottom);
    connect(m_later, &QPushButton::clicked, this, [this] {
        emit applied(m_plan.later());
        finish();
    });
    connect(m_apply, &QPushButton::clicked, this, &SiteHealthSheet::apply);
    redraw();
}

void SiteHealthSheet::redraw()
{
    clearLayout(m_rows);
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    for (const MissingSite& site : m_plan.sites()) {
        auto* row = new QVBoxLayout;
        QLabel* name = plainLabel(site.name);
        name->setFont(look.font({.weight = QFont::Medium}));
        row->addWidget(name);
        auto* path = new ElidingLabel;
        path->setFullText(site.path);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setFont(look.font({.style = TextStyle::caption, .monospaced = true}));
        row->addWidget(path);
        auto* choices = new QHBoxLayout;
        auto* group = new QButtonGroup(this);
        for (const Resolution resolution : resolutions) {
            QPushButton* choice =
                textButton(QString(SiteHealthPlan::label(resolution)).replace(u'&', QStringLiteral("&&")));
            choice->setCheckable(true);
            choice->setAutoDefault(false);
            choice->setChecked(m_plan.resolution(site.name) == resolution);
            group->addButton(choice);
            connect(choice, &QPushButton::clicked, this, [this, site, resolution] {
                choose(site.name, resolution);
                if (m_plan.resolution(site.name) == Resolution::relocate && !m_plan.relocation(site.name))
                    chooseFolder(site);
            });
            choices->addWidget(choice);
        }
        choices->addStretch();
        row->addLayout(choices);
        if (m_plan.resolution(site.name) == Resolution::relocate) {
            auto* folder = new QHBoxLayout;
            const auto chosen = m_plan.relocation(site.name);
            QLabel* shown = plainLabel(chosen.value_or(QStringLiteral("No folder chosen")));
            shown->setStyleSheet(QStringLiteral("color: %1;")
                                     .arg((chosen ? theme.textMuted() : theme.statusError()).name(QColor::HexArgb)));
            folder->addWidget(shown, 1);
            QPushButton* pick = textButton(QStringLiteral("Choose…"));
            pick->setFlat(true);
            connect(pick, &QPushButton::clicked, this, [this, site] { chooseFolder(site); });
            folder->addWidget(pick);
            row->addLayout(folder);
        }
        m_rows->addLayout(row);
    }
    m_rows->addStretch();
    m_summary->setText(m_plan.summary());
    m_apply->setEnabled(m_plan.canApply());
}

void SiteHealthSheet::choose(const QString& site, Resolution resolution)
{
    m_plan.choose(site, resolution);
    redraw();
}

void SiteHealthSheet::chooseFolder(const MissingSite& site)
{
    ::chooseFolder(
        this,
        {.title = QStringLiteral("Relocate ") + site.name,
         .message = QStringLiteral("Select the new document root for \"") + site.name + QStringLiteral("\"."),
         .startIn = QFileInfo(site.path).path()},
        [this, name = site.name](const QString& folder) {
            m_plan.relocate(name, folder);
            redraw();
        });
}

void SiteHealthSheet::apply()
{
    m_apply->setEnabled(false);
    const auto result =
        m_plan.apply(SiteHealthCheck::createPlaceholder, [](const QString& path) { return QFileInfo(path).isDir(); });
    if (const auto* problems = std::get_if<QString>(&result)) {
        m_error->setText(*problems);
        m_error->show();
        m_apply->setEnabled(m_plan.canApply());
        return;
    }
    emit applied(std::get<SiteHealthPlan::Decisions>(result));
    finish();
}
