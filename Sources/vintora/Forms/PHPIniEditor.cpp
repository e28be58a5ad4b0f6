#include "vintora/Forms/PHPIniEditor.h"

#include "vintora/Controls/WidgetParts.h"
#include "vintora/Theme/Icons.h"
#include "vintora/Theme/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

PHPIniEditor::PHPIniEditor(QList<PHPDraft::IniRow> rows, QWidget* parent)
    : QWidget(parent)
    , m_rows(std::move(rows))
    , m_lines(new QVBoxLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* title = plainLabel(QStringLiteral("php.ini overrides"));
    layout->addWidget(title);
    layout->addLayout(m_lines);
    QPushButton* add = textButton(QStringLiteral("Add Override"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        m_rows.append(PHPDraft::IniRow{});
        rebuild();
        emit changed();
    });
    layout->addWidget(add, 0, Qt::AlignLeft);
    Look::shared().watch(title, [title] {
        title->setFont(Look::shared().font({.style = TextStyle::caption}));
        title->setStyleSheet(
            QStringLiteral("color: %1;").arg(Look::shared().theme().textMuted().name(QColor::HexArgb)));
    });
    rebuild();
}

void PHPIniEditor::setRows(QList<PHPDraft::IniRow> rows)
{
    m_rows = std::move(rows);
    rebuild();
}

void PHPIniEditor::edit(const QUuid& id, const std::function<void(PHPDraft::IniRow&)>& change)
{
    for (PHPDraft::IniRow& row : m_rows)
        if (row.id == id)
            change(row);
    emit changed();
}

void PHPIniEditor::rebuild()
{
    clearLayout(m_lines);
    for (const PHPDraft::IniRow& row : m_rows) {
        const QUuid id = row.id;
        auto* line = new QHBoxLayout;
        auto* key = new QLineEdit(row.key);
        key->setPlaceholderText(QStringLiteral("key"));
        key->setAccessibleName(QStringLiteral("key"));
        auto* value = new QLineEdit(row.value);
        value->setPlaceholderText(QStringLiteral("value"));
        value->setAccessibleName(QStringLiteral("value"));
        connect(key, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { edit(id, [&](PHPDraft::IniRow& each) { each.key = text; }); });
        connect(value, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { edit(id, [&](PHPDraft::IniRow& each) { each.value = text; }); });
        auto* remove = new QToolButton;
        remove->setText(QStringLiteral("−"));
        remove->setAccessibleName(QStringLiteral("Remove override"));
        remove->setAutoRaise(true);
        const Theme theme = Look::shared().theme();
        remove->setIcon(Icons::icon(u"minus.circle", theme.textMuted(), theme.textMuted()));
        connect(remove, &QToolButton::clicked, this, [this, id] {
            m_rows.removeIf([&](const PHPDraft::IniRow& each) { return each.id == id; });
            rebuild();
            emit changed();
        });
        line->addWidget(key, 1);
        line->addWidget(value, 1);
        line->addWidget(remove);
        m_lines->addLayout(line);
    }
}
