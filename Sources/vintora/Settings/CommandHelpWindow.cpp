#include "vintora/Settings/CommandHelpWindow.h"

#include "vintora/Controls/Scrolling.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Theme/Look.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int groupRole = Qt::UserRole + 1;
constexpr int nameRole = Qt::UserRole + 2;

} // namespace

CommandHelpWindow::CommandHelpWindow(QList<CLIHelp::Group> catalogue, QWidget* parent)
    : QWidget(parent)
    , m_catalogue(std::move(catalogue))
    , m_selection(firstHelpKey(m_catalogue))
    , m_search(new QLineEdit)
    , m_list(new QTreeView)
    , m_rows(new QStandardItemModel(this))
    , m_detail(new QStackedWidget)
    , m_text(styledLabel({}, {.monospaced = true}))
{
    setWindowTitle(QStringLiteral("Command-Line Help"));
    setObjectName(QStringLiteral("cli-help"));
    m_search->setPlaceholderText(QStringLiteral("Search commands"));
    m_search->setAccessibleName(QStringLiteral("Search commands"));
    m_search->setClearButtonEnabled(true);
    m_list->setModel(m_rows);
    m_list->setHeaderHidden(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAccessibleName(QStringLiteral("Commands"));

    auto* sidebar = new QWidget;
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_search);
    side->addWidget(m_list, 1);
    sidebar->setMinimumWidth(170);

    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The pane scrolls only downwards: a line longer than the pane wraps, its indentation kept.
    m_text->setWordWrap(true);
    auto* copyButton = new QPushButton(QStringLiteral("Copy"));
    connect(copyButton, &QPushButton::clicked, this, &CommandHelpWindow::copy);
    auto* hint = new QLabel(QStringLiteral("Install the <code>vnta</code> command in Settings → General. In Terminal, "
                                           "<code>vnta help</code> lists all commands."));
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(m_text);
    pageLayout->addWidget(copyButton, 0, Qt::AlignLeft);
    pageLayout->addWidget(hint);
    pageLayout->addStretch();
    QScrollArea* scroll = scrolling(page, {.vertical = Qt::ScrollBarAlwaysOn, .horizontal = Qt::ScrollBarAlwaysOff});
    QLabel* nothing = styledLabel(QStringLiteral("No command selected"), {}, ThemeToken::textMuted);
    nothing->setAlignment(Qt::AlignCenter);
    m_detail->addWidget(scroll);
    m_detail->addWidget(nothing);

    auto* split = new QSplitter;
    split->addWidget(sidebar);
    split->addWidget(m_detail);
    split->setStretchFactor(1, 1);
    split->setSizes({190, 530});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    setMinimumSize(720, 440);

    Look::shared().watch(this, [pageLayout, hint] {
        const Look& look = Look::shared();
        const int edge = look.rem(20);
        pageLayout->setContentsMargins(edge, edge, edge, edge);
        pageLayout->setSpacing(look.rem(12));
        hint->setFont(look.font({.style = TextStyle::footnote}));
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(look.theme().textMuted().name(QColor::HexArgb)));
    });
    connect(m_search, &QLineEdit::textChanged, this, &CommandHelpWindow::refill);
    // A click and the arrow keys both move the current row.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (index.data(nameRole).isNull())
            return;
        m_selection = CommandHelpKey{index.data(groupRole).toString(), index.data(nameRole).toString()};
        showSelection();
    });
    refill();
    showSelection();
}

void CommandHelpWindow::refill()
{
    m_rows->clear();
    for (const CLIHelp::Group& group : filteredHelp(m_catalogue, m_search->text())) {
        auto* section = new QStandardItem(group.title);
        section->setSelectable(false);
        for (const CommandHelp& help : group.commands) {
            auto* row = new QStandardItem(help.name);
            row->setData(group.title, groupRole);
            row->setData(help.name, nameRole);
            section->appendRow(row);
        }
        m_rows->appendRow(section);
    }
    m_list->expandAll();
    // The list marks the chosen entry when the filter shows it; the choice itself is kept here, not in the view.
    for (int g = 0; g < m_rows->rowCount(); ++g)
        for (int r = 0; r < m_rows->item(g)->rowCount(); ++r) {
            const QStandardItem* row = m_rows->item(g)->child(r);
            if (m_selection == CommandHelpKey{row->data(groupRole).toString(), row->data(nameRole).toString()})
                m_list->setCurrentIndex(row->index());
        }
}

void CommandHelpWindow::showSelection()
{
    const auto entry = m_selection ? helpEntry(m_catalogue, *m_selection) : std::nullopt;
    m_text->setText(entry ? CLIHelp::text(*entry) : QString());
    m_detail->setCurrentIndex(entry ? 0 : 1);
}

QString CommandHelpWindow::shownText() const
{
    return m_detail->currentIndex() == 0 ? m_text->text() : QString();
}

void CommandHelpWindow::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(shownText());
}
