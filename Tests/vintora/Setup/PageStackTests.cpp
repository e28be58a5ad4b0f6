#include "vintora/Setup/PageStack.h"

#include <QLabel>

#include <gmock/gmock.h>

TEST(PageStack, IsAsTallAsThePageShown)
{
    PageStack stack;
    auto* line = new QLabel("Trusted");
    line->setWordWrap(true);
    auto* tall = new QLabel("Run this command\nto trust the\nlocal authority:\nmkcert -install");
    tall->setWordWrap(true);
    stack.addWidget(line);
    stack.addWidget(tall);
    stack.show();
    EXPECT_TRUE(line->isVisible());
    EXPECT_FALSE(tall->isVisible());
    EXPECT_EQ(stack.heightForWidth(300), line->heightForWidth(300));

    stack.setCurrentIndex(1);
    EXPECT_EQ(stack.currentIndex(), 1);
    EXPECT_FALSE(line->isVisible());
    EXPECT_GT(stack.sizeHint().height(), 3 * line->sizeHint().height());
}
