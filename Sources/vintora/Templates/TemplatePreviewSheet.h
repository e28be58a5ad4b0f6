#pragma once

#include "vintora/Controls/Sheet.h"
#include "vintora/Templates/TemplateSheetModel.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class RecipeProgressList;

// Applies one template to one site: it shows what would change, applies on Apply (or at once when asked and nothing
// needs confirming), shows each step and the rollback of a failure, and ends with the report. It cannot be closed
// while it plans or applies, so that `onApply` always follows a run.
class TemplatePreviewSheet : public Sheet {
    Q_OBJECT

public:
    TemplatePreviewSheet(TemplateRequestInput request, std::function<void()> onApply, QWidget* window,
                         TemplatePlanServices planning = TemplatePlanServices::live(),
                         TemplateRunServices running = TemplateRunServices::live());

    TemplateSheetModel& model() { return m_model; }
    void reject() override;

private:
    QWidget* readyPage();
    QWidget* runningPage();
    QWidget* donePage();
    void refresh();
    void fillReady();
    void fillDone();

    TemplateSheetModel m_model;
    QStackedWidget* m_pages;
    QLabel* m_refusal = nullptr;
    QVBoxLayout* m_ready = nullptr;
    RecipeProgressList* m_steps = nullptr;
    QWidget* m_waiting = nullptr;
    QWidget* m_committing = nullptr;
    QWidget* m_rollingBack = nullptr;
    QVBoxLayout* m_done = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_apply;
    QPushButton* m_close;
};
