#include "vintora/Setup/PHPInstallProgressSheet.h"

#include "vintora/Controls/RecipeProgressList.h"
#include "vintora/Controls/SheetParts.h"
#include "vintora/Models/RecipeRunModel.h"
#include "vintora/Theme/Look.h"

#include <QLabel>
#include <QVBoxLayout>

PHPInstallProgressSheet::PHPInstallProgressSheet(RecipeRunModel& model, const QString& title, QWidget* window)
    : Sheet(window, false)
    , m_model(model)
    , m_error(styledLabel({}, {.style = TextStyle::caption}, ThemeToken::statusError))
{
    setWindowTitle(title);
    auto* list = new RecipeProgressList;
    showModel(*list, model);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(styledLabel(title, {.style = TextStyle::headline}));
    layout->addWidget(list);
    layout->addWidget(m_error);
    Look::shared().watch(this, [this, layout] {
        const Look& look = Look::shared();
        const int padding = look.rem(20);
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->setSpacing(look.rem(12));
        fitToWidth(this, look.rem(440));
    });
    connect(&model, &RecipeRunModel::changed, this, &PHPInstallProgressSheet::refresh);
    refresh();
}

void PHPInstallProgressSheet::refresh()
{
    m_error->setText(m_model.errorMessage().value_or(QString()));
    m_error->setVisible(m_model.errorMessage().has_value());
    fitToWidth(this, Look::shared().rem(440));
}
