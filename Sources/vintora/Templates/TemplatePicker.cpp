#include "vintora/Templates/TemplatePicker.h"

#include "vintora/Forms/PHPIniEditor.h"
#include "vintora/Theme/Look.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

QLabel* caption(const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Look::shared().watch(label, [label] {
        label->setFont(Look::shared().font({.style = TextStyle::caption}));
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(Look::shared().theme().textMuted().name(QColor::HexArgb)));
    });
    return label;
}

// A picker that lets its owner bring the entries up to date each time they are shown.
class RefreshingComboBox : public QComboBox {
public:
    explicit RefreshingComboBox(std::function<void()> beforeShowing)
        : m_beforeShowing(std::move(beforeShowing))
    {
    }

    void showPopup() override
    {
        m_beforeShowing();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforeShowing;
};

} // namespace

TemplatePicker::TemplatePicker(std::function<bool()> supportsFPM, QList<SiteTemplate> templates, QList<PHPVersion> php,
                               ServerPickerServices server, QWidget* parent)
    : TemplateSection(parent)
    , m_state(templates)
    , m_templates(std::move(templates))
    , m_supportsFPM(std::move(supportsFPM))
    , m_php(std::move(php))
    , m_starter(new RefreshingComboBox([this] { fillStarters(); }))
    , m_summary(caption())
    , m_details(new QWidget)
    , m_version(new QComboBox)
    , m_proToggle(new QToolButton)
    , m_pro(new QWidget)
    , m_proPHP(new QWidget)
    , m_serverServices(std::move(server))
    , m_ini(new PHPIniEditor)
    , m_proPHPLayout(new QVBoxLayout)
    , m_defaults(caption())
    , m_database(new QLineEdit)
    , m_versionForm(new QFormLayout)
    , m_databaseForm(new QFormLayout)
{
    // Disabled entries need a model of items.
    m_starter->setModel(new QStandardItemModel(m_starter));
    fillStarters();
    m_starter->setAccessibleName(QStringLiteral("Starter"));
    for (const PHPVersion& version : m_php)
        m_version->addItem(QStringLiteral("PHP ") + version.version, version.version);
    m_version->setAccessibleName(QStringLiteral("PHP version"));

    m_proToggle->setText(QStringLiteral("Pro options"));
    m_proToggle->setCheckable(true);
    m_proToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_proToggle->setAutoRaise(true);
    m_database->setAccessibleName(QStringLiteral("Database name (blank = from the domain)"));

    m_proPHP->setLayout(m_proPHPLayout);
    m_proPHPLayout->setContentsMargins(0, 0, 0, 0);
    m_proPHPLayout->addWidget(m_ini);
    m_proPHPLayout->addWidget(m_defaults);
    connect(m_ini, &PHPIniEditor::changed, this, [this] {
        QList<TemplatePickerState::IniRow> rows;
        for (const PHPDraft::IniRow& row : m_ini->rows())
            rows.append({row.key, row.value});
        m_state.setIniRows(rows);
        emit changed();
    });
    clearProOptions();
    auto* databaseForm = m_databaseForm;
    databaseForm->addRow(QStringLiteral("Database name (blank = from the domain)"), m_database);
    auto* pro = new QVBoxLayout(m_pro);
    pro->addWidget(m_proPHP);
    pro->addLayout(databaseForm);

    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->addWidget(caption(QStringLiteral("The folder you pick becomes the project root. Existing files are never "
                                              "overwritten.")));
    auto* versionForm = m_versionForm;
    versionForm->addRow(QStringLiteral("PHP version"), m_version);
    details->addLayout(versionForm);
    details->addWidget(m_proToggle, 0, Qt::AlignLeft);
    details->addWidget(m_pro);

    auto* starterForm = new QFormLayout;
    starterForm->addRow(QStringLiteral("Starter"), m_starter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(starterForm);
    layout->addWidget(m_summary);
    layout->addWidget(m_details);
    Look::shared().watch(this, [layout, details, pro] {
        const int gap = Look::shared().rem(8);
        layout->setSpacing(gap);
        details->setSpacing(gap);
        pro->setSpacing(gap);
        pro->setContentsMargins(0, Look::shared().rem(4), 0, 0);
    });

    connect(m_starter, &QComboBox::activated, this, [this](int index) {
        const QString before = m_state.choice();
        m_state.choose(m_starter->itemData(index).toString());
        if (m_state.choice() != before)
            clearProOptions();
        refresh();
    });
    connect(m_version, &QComboBox::activated, this, [this](int index) {
        m_state.setPHPChoice(m_version->itemData(index).toString());
        refresh();
    });
    connect(m_database, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.setDatabaseName(text);
        emit changed();
    });
    connect(m_proToggle, &QToolButton::toggled, this, [this](bool open) {
        m_state.setShowPro(open);
        refresh();
    });
    refresh();
}

void TemplatePicker::clearProOptions()
{
    m_database->clear();
    m_ini->setRows({});
    // A template decides the front controller itself.
    auto* server = new ServerPicker(SiteEnvironment::Server::apache, true, false, m_serverServices);
    connect(server, &ServerPicker::changed, this, [this, server] {
        m_state.setServer(server->server());
        emit changed();
    });
    if (m_server) {
        // The layout hands back the item it held the old picker in.
        delete m_proPHPLayout->replaceWidget(m_server, server);
        m_server->hide();
        m_server->deleteLater();
    } else {
        m_proPHPLayout->addWidget(server);
    }
    m_server = server;
}

void TemplatePicker::fillStarters()
{
    // Whether Apache can run PHP-FPM may change while the form is open, with a preset chosen in Settings.
    auto* entries = qobject_cast<QStandardItemModel*>(m_starter->model());
    const QList<StarterEntry> wanted = starterEntries(m_templates, m_supportsFPM());
    for (int row = 0; row < wanted.size(); ++row) {
        QStandardItem* item = entries->item(row);
        if (!item) {
            item = new QStandardItem;
            entries->appendRow(item);
        }
        item->setText(wanted[row].label);
        item->setData(wanted[row].id, Qt::UserRole);
        item->setEnabled(wanted[row].enabled);
    }
}

void TemplatePicker::refresh()
{
    const auto& selection = m_state.selection();
    const bool usesPHP = selection && selection->usesPHP();
    m_summary->setText(m_state.summary());
    m_details->setVisible(selection.has_value());
    m_versionForm->setRowVisible(0, usesPHP);
    // A default that the catalogue lacks shows no entry until the user picks one.
    m_version->setCurrentIndex(m_version->findData(m_state.phpChoice()));
    {
        const QSignalBlocker quiet(m_proToggle);
        m_proToggle->setChecked(m_state.showPro());
    }
    m_proToggle->setArrowType(m_state.showPro() ? Qt::DownArrow : Qt::RightArrow);
    m_pro->setVisible(m_state.showPro());
    m_proPHP->setVisible(usesPHP);
    m_defaults->setText(m_state.templateDefaults().value_or(QString()));
    m_defaults->setVisible(m_state.templateDefaults().has_value());
    m_databaseForm->setRowVisible(0, selection && selection->needsDatabase);
    emit changed();
}
