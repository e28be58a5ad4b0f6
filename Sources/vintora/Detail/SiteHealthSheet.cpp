#include "vintora/Detail/SiteHealthSheet.h"

#include "vintora/Controls/ElidingLabel.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Forms/FolderChooser.h"
#include "vintora/Theme/Icons.h"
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
    , m_heading(plainLabel())
    , m_explanation(plainLabel())
    , m_scroll(new QScrollArea)
    , m_rows(new QVBoxLayout)
    , m_errorRow(new QWidget)
    , m_errorSymbol(new QLabel)
    , m_error(plainLabel())
    , m_summary(plainLabel())
    , m_later(textButton(QStringLiteral("Later")))
    , m_apply(textButton(QStringLiteral("Apply")))
{
    followTextScale(this);
    auto* layout = new QVBoxLayout(this);
    m_heading->setText(QStringLiteral("Missing document roots"));
    layout->addWidget(m_heading);
    m_explanation->setText(m_plan.explanation());
    m_explanation->setWordWrap(true);
    layout->addWidget(m_explanation);
    auto* list = new QWidget;
    list->setLayout(m_rows);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(list);
    layout->addWidget(m_scroll, 1);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    // The symbol sits beside the first line, however many lines the text wraps to.
    errorLayout->addWidget(m_errorSymbol, 0, Qt::AlignTop);
    errorLayout->addWidget(m_error, 1);
    m_errorRow->hide();
    layout->addWidget(m_errorRow);
    auto* bottom = new QHBoxLayout;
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
    Look::shared().watch(this, [this] { restyle(); });
}

// Sizes, fonts and colours follow the text scale and the theme while the sheet is open; the rows are made afresh.
void SiteHealthSheet::restyle()
{
    const Look& look = Look::shared();
    const Theme theme = look.theme();
    setFixedSize(look.rem(580), look.rem(460));
    m_heading->setFont(look.font({.style = TextStyle::headline}));
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusWarn().name(QColor::HexArgb)));
    m_explanation->setFont(look.font({.style = TextStyle::caption}));
    m_scroll->setMinimumHeight(look.rem(220));
    const QFont errorFont = look.font({.style = TextStyle::caption, .monospaced = true});
    m_error->setFont(errorFont);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.statusError().name(QColor::HexArgb)));
    m_errorRow->layout()->setSpacing(look.rem(6));
    m_errorSymbol->setPixmap(Icons::pixmap(u"exclamationmark.triangle", theme.statusError(),
                                           QFontMetrics(errorFont).height(), devicePixelRatioF()));
    m_summary->setFont(look.font({.style = TextStyle::caption}));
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
            if (choice->isChecked()) {
                // The style's pressed shade is all but invisible in a dark theme: the choice takes the accent.
                QPalette chosen = choice->palette();
                chosen.setColor(QPalette::Button, theme.accent());
                chosen.setColor(QPalette::ButtonText, theme.colour(ThemeToken::rowSelectedText));
                choice->setPalette(chosen);
            }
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
        m_errorRow->show();
        m_apply->setEnabled(m_plan.canApply());
        return;
    }
    emit applied(std::get<SiteHealthPlan::Decisions>(result));
    finish();
}
