#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the folder panel says and where it starts.
struct FolderRequest {
    QString title;
    QString message;
    QString prompt = QStringLiteral("Use Folder");
    QString startIn;
    bool canCreateFolders = true;
};

// Opens a panel for one folder over `parent`, which stays usable as a sheet would: `chosen` gets the folder's path
// as the file system spells it; a cancelled panel calls nothing.
void chooseFolder(QWidget* parent, const FolderRequest& request, std::function<void(const QString& folder)> chosen);
