#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class ElidingLabel;

// What Apache said when it refused the configuration a change of the shown site wrote.
struct ConfigError {
    QString message;
    QString fullOutput;
    bool operator==(const ConfigError&) const = default;
};

// The short message of `output`: its first line that says more than "Syntax OK" and is no warning, else its first
// warning, else the whole output trimmed.
QString configErrorMessage(const QString& output);

// "Apache rejected the new config": the short message in two lines at most, the whole output behind "Show Log", and
// "Revert". It only shows and calls back.
class ConfigErrorBanner : public QFrame {
    Q_OBJECT

public:
    explicit ConfigErrorBanner(QWidget* parent = nullptr);

    void present(const ConfigError& error);
    QPushButton* showLogButton() const { return m_showLog; }
    // The open full-output popover.
    QWidget* logPopover() const { return m_popover; }

signals:
    void revertRequested();

private:
    void restyle();
    void toggleLog();

    ConfigError m_error;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_revert;
    QPushButton* m_showLog;
    QPointer<QFrame> m_popover;
};

// "Folder not found": the site's missing document root, with "Relocate…" and "Remove Site…". It only shows and calls
// back; the removal's confirmation is the window's.
class MissingFolderBanner : public QFrame {
    Q_OBJECT

public:
    explicit MissingFolderBanner(QWidget* parent = nullptr);

    void present(const QString& path);

signals:
    void relocateRequested();
    void removeRequested();

private:
    void restyle();

    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_text;
    ElidingLabel* m_path;
    QPushButton* m_relocate;
    QPushButton* m_remove;
};
