// The administrator password dialog of the lasting sandbox, shown to the person at the screen when no answer was
// queued. Exits 0 when they allow the change and 1 otherwise.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString prompt = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QMessageBox dialog;
    dialog.setWindowTitle(QStringLiteral("Vintora"));
    dialog.setIcon(QMessageBox::Warning);
    dialog.setTextFormat(Qt::PlainText);
    dialog.setText(prompt.isEmpty() ? QStringLiteral("Vintora wants to make changes.") : prompt);
    dialog.setInformativeText(
        QStringLiteral("On a Mac you would enter an administrator's name and password here. In the sandbox, OK "
                       "allows the change as if you had."));
    dialog.setStandardButtons(QMessageBox::Cancel | QMessageBox::Ok);
    dialog.setDefaultButton(QMessageBox::Ok);
    return dialog.exec() == QMessageBox::Ok ? 0 : 1;
}
