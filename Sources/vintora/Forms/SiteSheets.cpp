#include "vintora/Forms/SiteSheets.h"

#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Setup/SetupDefaults.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vintora/Forms/SiteFields.h"
#include "vintora/Forms/WidgetParts.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The sheets keep one size, grown with the text; what does not fit scrolls.
QVBoxLayout* sheetLayout(Sheet* sheet, QWidget* form, QWidget* footer, int width, int height)
{
    const Look& look = Look::shared();
    sheet->setFixedSize(look.rem(width), look.rem(height));
    followTextScale(sheet);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // The form wraps to the sheet's width rather than scrolling sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    // The form and the footer's buttons start on one line, 12 in from the sheet's edges.
    const int edge = look.rem(12);
    form->layout()->setContentsMargins(edge, edge, edge, edge);
    footer->setContentsMargins(edge, edge, edge, edge);
    footer->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(footer);
    return layout;
}

QWidget* formOf(const QList<QWidget*>& parts)
{
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    for (QWidget* part : parts)
        layout->addWidget(part);
    layout->addStretch();
    return form;
}

} // namespace

std::variant<QString, Domain> checkNewSite(const QString& name, const QString& path, bool sslEnabled,
                                           const QList<Domain>& existing, const QList<ExistingSite>& unmanaged)
{
    const QString host = Domain::normalizedName(name);
    const QString folder = Domain::normalizedPath(path);
    if (auto problem = Domain::newSiteProblem(host, folder, existing))
        return *problem;
    if (auto clash = ExistingSites::clashProblem({host}, unmanaged))
        return *clash;
    return Domain{.name = host, .path = folder, .sslEnabled = sslEnabled};
}

NewSiteSheet::Services NewSiteSheet::Services::live()
{
    return {.php = PHPSectionServices::live(),
            .defaultPHP = [] { return NewSitePHP::current(); },
            .unmanaged =
                [] { return ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix()); }};
}

NewSiteSheet::NewSiteSheet(QWidget* window, QList<Domain> existing, Services services)
    : Sheet(window)
    , m_existing(std::move(existing))
    , m_services(std::move(services))
    , m_fields(new SiteFields(false))
    , m_php(new PHPSiteSection(PHPDraft(), m_services.php))
    , m_problem(plainLabel())
    , m_add(textButton(QStringLiteral("Add Host")))
{
    setWindowTitle(QStringLiteral("New Site"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->hide();
    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->addWidget(m_problem, 1);
    // Without a message the buttons keep their size at the right.
    buttons->addStretch(0);
    QPushButton* cancel = textButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &Sheet::reject);
    buttons->addWidget(cancel);
    m_add->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, &NewSiteSheet::add);
    buttons->addWidget(m_add);
    sheetLayout(this, formOf({m_fields, m_php}), footer, 460, 440);
    connect(m_fields, &SiteFields::changed, this, [this] {
        m_problem->hide();
        refresh();
    });
    Look::shared().watch(this, [this] {
        m_problem->setFont(Look::shared().font({.style = TextStyle::caption}));
        m_problem->setStyleSheet(
            QStringLiteral("color: %1;").arg(Look::shared().theme().statusError().name(QColor::HexArgb)));
    });
    refresh();
    [](QPointer<NewSiteSheet> sheet, std::function<std::optional<QString>()> lookUp) -> QCoro::Task<> {
        const auto version = co_await background([lookUp] { return lookUp(); });
        if (!sheet)
            co_return;
        if (version)
            sheet->m_php->offerVersion(*version);
        sheet->m_ready = true;
        sheet->refresh();
    }(this, m_services.defaultPHP);
}

void NewSiteSheet::refresh()
{
    m_add->setEnabled(m_ready && !m_fields->name().trimmed().isEmpty() && !m_fields->path().isEmpty());
}

void NewSiteSheet::add()
{
    const auto checked =
        checkNewSite(m_fields->name(), m_fields->path(), m_fields->sslEnabled(), m_existing, m_services.unmanaged());
    if (const auto* problem = std::get_if<QString>(&checked)) {
        m_problem->setText(*problem);
        m_problem->show();
        return;
    }
    emit added(std::get<Domain>(checked), m_php->draft().environment());
    finish();
}

EditSiteSheet::EditSiteSheet(QWidget* window, SiteEditCheck check, std::optional<SiteEnvironment> environment,
                             PHPSectionServices php)
    : Sheet(window)
    , m_check(std::move(check))
    , m_fields(new SiteFields(true))
    , m_php(new PHPSiteSection(PHPDraft(environment), std::move(php)))
    , m_save(textButton(QStringLiteral("Save Changes")))
{
    setWindowTitle(QStringLiteral("Edit ") + m_check.original.name);
    const Domain& site = m_check.original;
    m_fields->set(site.name, site.aliases, site.path, site.sslEnabled);
    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->addStretch();
    QPushButton* cancel = textButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &Sheet::reject);
    buttons->addWidget(cancel);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] {
        emit saved(m_check.original,
                   m_check.edited(m_fields->name(), m_fields->aliases(), m_fields->path(), m_fields->sslEnabled()),
                   m_php->draft().environment());
        finish();
    });
    buttons->addWidget(m_save);
    sheetLayout(this, formOf({m_fields, m_php}), footer, 460, 420);
    connect(m_fields, &SiteFields::changed, this, &EditSiteSheet::refresh);
    refresh();
}

void EditSiteSheet::refresh()
{
    const auto problem = m_check.problem(m_fields->name(), m_fields->aliases());
    m_fields->showProblem(problem.value_or(QString()));
    m_save->setEnabled(!m_fields->name().isEmpty() && !m_fields->path().isEmpty() && !problem);
}
