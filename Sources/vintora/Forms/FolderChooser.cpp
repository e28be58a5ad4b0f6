#include "vintora/Forms/FolderChooser.h"

#include "vintora/Controls/WidgetParts.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

void chooseFolder(QWidget* parent, const FolderRequest& request, std::function<void(const QString& folder)> chosen)
{
    auto* panel = new QFileDialog(parent, request.title);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    panel->setFileMode(QFileDialog::Directory);
    panel->setLabelText(QFileDialog::Accept, request.prompt);
    if (!request.startIn.isEmpty() && QDir(request.startIn).exists())
        panel->setDirectory(request.startIn);
    if (!request.message.isEmpty())
        if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
            QLabel* message = plainLabel(request.message);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [chosen](const QString& folder) {
        if (!folder.isEmpty())
            chosen(QDir::cleanPath(folder));
    });
    panel->open();
}
