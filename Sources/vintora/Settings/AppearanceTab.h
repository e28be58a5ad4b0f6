#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;
class TextScaleStore;
class ThemeStore;

// The slider position of a text scale: the step it equals exactly, or actual size's.
int textScaleIndex(double scale);
// The step a slider position stands for, rounded to the nearest notch (halves away from zero).
double textScaleAt(double position);

// The Appearance tab of the settings: the text size and the colour theme. It keeps nothing of its own: every
// control shows and writes the two stores, which save and apply each change at once, so the tab follows a change
// made from the View menu while it is open.
class AppearanceTab : public QWidget {
    Q_OBJECT

public:
    AppearanceTab(ThemeStore& themes, TextScaleStore& textScale, QWidget* parent = nullptr);

    QSlider* slider() const { return m_slider; }
    QPushButton* resetButton() const { return m_reset; }
    QLabel* percentLabel() const { return m_percent; }

private:
    QWidget* textSizeSection();
    QWidget* themeSection();
    void refresh();
    void restyle();

    ThemeStore& m_themes;
    TextScaleStore& m_textScale;
    QSlider* m_slider = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_footer = nullptr;
    QList<QLabel*> m_headers;
    QList<QAbstractButton*> m_rows;
};

// One choice of the theme list: its label, and a filled circle while it is the chosen one. The whole row answers a
// click, the empty middle included.
class ThemeRow : public QAbstractButton {
    Q_OBJECT

public:
    ThemeRow(QString id, QWidget* label, QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QString m_id;
    QLabel* m_symbol;
};
