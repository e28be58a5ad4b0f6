#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

// A row of buttons that keeps to its width: it first drops the titles of its secondary buttons, then those of all
// of them, and is never narrower than its icons alone.
class AdaptiveButtonRow : public QWidget {
    Q_OBJECT

public:
    // 0: every title shown; 1: secondary buttons show their icon only; 2: every button shows its icon only.
    enum Compaction { full = 0, secondaryIcons = 1, iconsOnly = 2 };

    explicit AdaptiveButtonRow(QWidget* parent = nullptr);

    void addButton(QToolButton* button, bool secondary = false);
    Compaction compaction() const { return m_compaction; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QToolButton* button;
        bool secondary;
    };

    int widthAt(Compaction compaction) const;
    void apply(Compaction compaction);

    QHBoxLayout* m_layout;
    QList<Entry> m_buttons;
    Compaction m_compaction = full;
};
