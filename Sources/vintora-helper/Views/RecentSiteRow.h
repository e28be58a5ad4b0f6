#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

// One recently opened site in the status menu: its host on the left, and buttons that open it in the browser, its
// folder in Finder and in Terminal. A click elsewhere on the row opens the link too. Every action closes the menu.
class RecentSiteRow : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Records the link as the newest recent one and opens it.
        std::function<void(const QUrl& link)> openLink;
        std::function<void(const QString& folder)> openFolder;
        std::function<void(const QString& folder)> openTerminal;
    };

    RecentSiteRow(QUrl link, std::optional<QString> folder, Actions actions, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {260, 24}; }
    const QString& label() const { return m_label; }
    QToolButton* button(int index) const;

    void openBrowser();
    void openFinder();
    void openTerminal();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void closeMenu();
    void place();

    QUrl m_link;
    std::optional<QString> m_folder;
    Actions m_actions;
    QString m_label;
    bool m_hovering = false;
    QList<QToolButton*> m_buttons;
};
