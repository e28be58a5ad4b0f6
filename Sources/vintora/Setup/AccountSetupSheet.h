#pragma once

#include "vintora/Controls/Sheet.h"
#include "vintora/Setup/AccountSetupModel.h"

class QLabel;
class QVBoxLayout;

// What this account needs before Vintora works for it: administrator access, a word on who owns Homebrew, and the
// menu-bar helper at login. It closes only through "Done", which marks the account as set up.
class AccountSetupSheet : public Sheet {
    Q_OBJECT

public:
    AccountSetupSheet(AccountSetup setup, QWidget* window,
                      AccountSetupServices services = AccountSetupServices::live());

    AccountSetupModel& model() { return m_model; }

private:
    void rebuildRows();
    QWidget* rowWidget(const AccountSetupRow& row);
    void refreshMessage();
    void runAction(AccountSetupRow::Action action);

    AccountSetupModel m_model;
    QVBoxLayout* m_rows;
    QLabel* m_message;
    // While an action waits for its password dialog, no other may start.
    bool m_acting = false;
};
