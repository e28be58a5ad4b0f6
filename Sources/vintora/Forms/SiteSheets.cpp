#include "vintora/Forms/SiteSheets.h"

#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Setup/SetupDefaults.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Blanks.h"
#include "VintoraCore/Support/BrewManager.h"
#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/WidgetParts.h"
#include "vintora/Forms/SiteFields.h"
#include "vintora/Forms/TemplateSection.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QDir>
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
    Look::shared().watch(
        sheet, [sheet, width, height] { sheet->setFixedSize(Look::shared().rem(width), Look::shared().rem(height)); });
    followTextScale(sheet);
    // The form wraps to the sheet's width rather than scrolling sideways.
    QScrollArea* scroll = scrolling(form, {.framed = false, .horizontal = Qt::ScrollBarAlwaysOff});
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
                [] { return ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix()); },
            .sharedFolders = []() -> std::optional<SharedApacheFolders> {
                const auto prefix = BrewManager::shared().prefix();
                if (!prefix || !AccountSites::shared().isConverted())
                    return std::nullopt;
                return SharedApacheFolders{.home = QDir::homePath(), .brewPrefix = *prefix};
            }};
}

NewSiteSheet::NewSiteSheet(QWidget* window, QList<Domain> existing, Services services)
    : Sheet(window)
    , m_existing(std::move(existing))
    , m_services(std::move(services))
    , m_fields(new SiteFields(false))
    , m_php(new PHPSiteSection(PHPDraft(), m_services.php))
    , m_problemSymbol(new QLabel)
    , m_problem(plainLabel())
    , m_cancel(textButton(QStringLiteral("Cancel")))
    , m_add(textButton(QStringLiteral("Add Host")))
{
    setWindowTitle(QStringLiteral("New Site"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->hide();
    m_problemSymbol->hide();
    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->addWidget(m_problemSymbol, 0, Qt::AlignTop);
    buttons->addWidget(m_problem, 1);
    // Keeps the buttons at the right while there is no message.
    buttons->addStretch(0);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &NewSiteSheet::reject);
    buttons->addWidget(m_cancel);
    m_add->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, &NewSiteSheet::add);
    buttons->addWidget(m_add);
    QList<QWidget*> parts{m_fields};
    if (m_services.templates.section) {
        m_templates = m_services.templates.section();
        parts.append(m_templates);
        connect(m_templates, &TemplateSection::changed, this, [this] {
            showProblem({});
            // With a template the PHP choice is the template's.
            m_php->setVisible(!m_templates->selection());
        });
    }
    parts.append(m_php);
    sheetLayout(this, formOf(parts), footer, 460, 440);
    connect(m_fields, &SiteFields::changed, this, [this] {
        showProblem(folderRefusal().value_or(QString()));
        refresh();
    });
    connect(this, &QDialog::finished, this, [this] { m_cancelled = true; });
    Look::shared().watch(this, [this] {
        const QFont caption = Look::shared().font({.style = TextStyle::caption});
        const QColor error = Look::shared().theme().statusError();
        m_problem->setFont(caption);
        m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(error.name(QColor::HexArgb)));
        m_problemSymbol->setPixmap(Icons::pixmap(u"exclamationmark.triangle.fill", error,
                                                 QFontMetrics(caption).height(), devicePixelRatioF()));
    });
    refresh();
    [](QPointer<NewSiteSheet> sheet, Services services) -> QCoro::Task<> {
        const auto [version, folders] = co_await background([services] {
            return std::pair{services.defaultPHP(), services.sharedFolders ? services.sharedFolders() : std::nullopt};
        });
        if (!sheet)
            co_return;
        if (version)
            sheet->m_php->offerVersion(*version);
        sheet->m_sharedFolders = folders;
        sheet->m_ready = true;
        if (const auto refusal = sheet->folderRefusal())
            sheet->showProblem(*refusal);
        sheet->refresh();
    }(this, m_services);
}

QString NewSiteSheet::problem() const
{
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void NewSiteSheet::reject()
{
    // Cancel is disabled while the template is checked, and so is Escape with it.
    if (!m_checking)
        Sheet::reject();
}

std::optional<QString> NewSiteSheet::folderRefusal() const
{
    const QString folder = Domain::normalizedPath(m_fields->path());
    if (!m_sharedFolders || folder.isEmpty())
        return std::nullopt;
    return m_sharedFolders->refusal(folder);
}

void NewSiteSheet::refresh()
{
    m_add->setText(m_checking ? QStringLiteral("Checking template...") : QStringLiteral("Add Host"));
    m_add->setEnabled(m_ready && !m_checking && !trimmedBlanks(m_fields->name()).isEmpty()
                      && !m_fields->path().isEmpty() && !folderRefusal());
    m_cancel->setEnabled(!m_checking);
}

void NewSiteSheet::showProblem(const QString& problem)
{
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_problemSymbol->setVisible(!problem.isEmpty());
}

void NewSiteSheet::setChecking(bool checking)
{
    m_checking = checking;
    refresh();
}

void NewSiteSheet::add()
{
    const auto checked =
        checkNewSite(m_fields->name(), m_fields->path(), m_fields->sslEnabled(), m_existing, m_services.unmanaged());
    if (const auto* problem = std::get_if<QString>(&checked))
        return showProblem(*problem);
    if (const auto refusal = folderRefusal())
        return showProblem(*refusal);
    NewSite site{.site = std::get<Domain>(checked)};
    if (m_templates) {
        site.siteTemplate = m_templates->selection();
        site.options = m_templates->options();
    }
    if (!site.siteTemplate) {
        site.environment = m_php->draft().environment();
        return hand(site);
    }
    showProblem({});
    setChecking(true);
    addWithTemplate(std::move(site));
}

QCoro::Task<> NewSiteSheet::addWithTemplate(NewSite site)
{
    const QPointer<NewSiteSheet> self(this);
    const auto verdict = co_await background([templates = m_services.templates, site] {
        return checkTemplate(templates, *site.siteTemplate, site.site, site.options);
    });
    if (!self)
        co_return;
    setChecking(false);
    if (m_cancelled)
        co_return;
    if (const auto* problem = std::get_if<QString>(&verdict)) {
        showProblem(*problem);
        co_return;
    }
    // The options as they are now: the user may have changed them while the check ran.
    site.options = m_templates->options();
    site.autoApply = std::get<bool>(verdict);
    hand(site);
}

void NewSiteSheet::hand(const NewSite& site)
{
    emit added(site);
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
    sheetLayout(this, formOf({sectionHeader(QStringLiteral("Domain Configuration")), m_fields, m_php}), footer, 460,
                420);
    connect(m_fields, &SiteFields::changed, this, &EditSiteSheet::refresh);
    refresh();
}

void EditSiteSheet::refresh()
{
    const auto problem = m_check.problem(m_fields->name(), m_fields->aliases());
    m_fields->showProblem(problem.value_or(QString()));
    m_save->setEnabled(!m_fields->name().isEmpty() && !m_fields->path().isEmpty() && !problem);
}
