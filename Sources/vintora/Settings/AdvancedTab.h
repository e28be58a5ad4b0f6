#pragma once

#include "vintora/Settings/AdvancedModel.h"

#include <QWidget>

#include <functional>

class ConfigStore;
class MessageStrip;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WindowDialogs;

// The Advanced tab. It reads the state of administrator access through sudo, so it builds its content the first
// time it is shown, not with the window. The opcache and environment health sections are given by the caller.
class AdvancedTab : public QWidget {
    Q_OBJECT

public:
    struct Sections {
        std::function<QWidget*()> opcache;
        std::function<QWidget*()> health;
    };

    AdvancedTab(ConfigStore& config, Sections sections = {},
                std::function<AdvancedServices()> services = AdvancedServices::live, QWidget* parent = nullptr);

    // Nothing until the tab was first shown.
    AdvancedModel* model() const { return m_model; }

signals:
    // A restore ended; the window reads its site list again.
    void restoreEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* backupCard();
    QWidget* auditCard();
    QWidget* linksCard();
    QWidget* accessCard();
    QWidget* helperCard();
    void refresh();
    QCoro::Task<> exportBackup();
    QCoro::Task<> importBackup();
    QCoro::Task<> audit();
    QCoro::Task<> confirmRemoveForEveryone();

    ConfigStore& m_config;
    Sections m_sections;
    std::function<AdvancedServices()> m_services;
    AdvancedModel* m_model = nullptr;
    WindowDialogs* m_dialogs = nullptr;
    QList<QPushButton*> m_processingButtons;
    QCheckBox* m_links = nullptr;
    // The value the links were last made to follow; the box shows a click before the store announces it.
    bool m_linked = false;
    QLabel* m_privilegeStatus = nullptr;
    QCheckBox* m_everyAccount = nullptr;
    QPushButton* m_setUp = nullptr;
    QPushButton* m_removeMine = nullptr;
    QPushButton* m_removeAll = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_trustRow = nullptr;
    QCheckBox* m_helper = nullptr;
    QLabel* m_helperStatus = nullptr;
    MessageStrip* m_strip = nullptr;
};
