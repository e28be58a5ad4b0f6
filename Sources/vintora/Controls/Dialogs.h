#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// One question or report put to the user, with its buttons in the order shown.
struct Alert {
    struct Button {
        enum class Role { normal, destructive, cancel };
        QString text;
        Role role = Role::normal;
    };

    QString title;
    // Shown as plain text: it may hold paths, names and command output.
    QString message;
    QList<Button> buttons{{QStringLiteral("OK"), Button::Role::cancel}};

    // The button a dismissal counts as: the cancel button, else the last.
    int cancelIndex() const;
};

// What an open or save panel asks for.
struct Panel {
    QString title;
    QString message;
    QString prompt;
    enum class Pick { folder, file, saveFile } pick = Pick::file;
    bool canCreateFolders = false;
    // Name filters such as "JSON (*.json)"; none lets every file through.
    QStringList filters;
    QString suggestedName;
};

// How the flows of the window ask the user, without knowing any widget: each call waits for the answer, and the
// questions of one window are shown one at a time, in the order asked.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The index of the button chosen.
    virtual QCoro::Task<int> ask(Alert alert) = 0;
    // The chosen path; nothing when the panel was cancelled.
    virtual QCoro::Task<std::optional<QString>> choose(Panel panel) = 0;

    QCoro::Task<> tell(QString title, QString message);
    QCoro::Task<> fail(QString message) { return tell(QStringLiteral("Action Failed"), std::move(message)); }
};
