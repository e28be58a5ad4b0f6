#include "vintora/Settings/WrappingRow.h"

#include <QPushButton>

#include <gmock/gmock.h>

TEST(WrappingRow, StartsANewLineWhereTheNextButtonWouldNotFit)
{
    QWidget row;
    auto* layout = new WrappingRow(&row);
    layout->setSpacing(6);
    QList<QPushButton*> buttons;
    for (const char* title : {"Homebrew (Apple Silicon)", "Native macOS", "MAMP", "XAMPP"}) {
        buttons.append(new QPushButton(title));
        layout->addWidget(buttons.last());
    }
    const int oneLine = layout->sizeHint().width();
    row.resize(oneLine, layout->heightForWidth(oneLine));
    row.show();
    EXPECT_EQ(layout->heightForWidth(oneLine), buttons[0]->sizeHint().height());
    EXPECT_EQ(buttons[3]->y(), buttons[0]->y());

    const int narrow = oneLine - buttons[3]->sizeHint().width();
    row.resize(narrow, layout->heightForWidth(narrow));
    EXPECT_GT(layout->heightForWidth(narrow), buttons[0]->sizeHint().height());
    EXPECT_GT(buttons[3]->y(), buttons[0]->y());
    EXPECT_EQ(buttons[3]->x(), 0);
    for (QPushButton* button : buttons)
        EXPECT_LE(button->geometry().right(), narrow - 1);
}
