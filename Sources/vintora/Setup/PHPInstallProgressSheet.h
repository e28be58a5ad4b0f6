#pragma once

#include "vintora/Controls/Sheet.h"

class QLabel;
class RecipeRunModel;

// A titled sheet over a run that its presenter owns: the steps, the log and the failure. It has no buttons and
// cannot be dismissed; the presenter closes it with `finish()`.
class PHPInstallProgressSheet : public Sheet {
    Q_OBJECT

public:
    PHPInstallProgressSheet(RecipeRunModel& model, const QString& title, QWidget* window);

private:
    void refresh();

    RecipeRunModel& m_model;
    QLabel* m_error;
};
