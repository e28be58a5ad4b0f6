#include "vintora/Setup/PageStack.h"

#include <QVBoxLayout>

PageStack::PageStack(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void PageStack::addWidget(QWidget* page)
{
    m_pages.append(page);
    m_layout->addWidget(page);
    if (m_current < 0)
        m_current = 0;
    page->setVisible(m_pages.size() - 1 == m_current);
}

void PageStack::setCurrentIndex(int index)
{
    m_current = index;
    for (int page = 0; page < m_pages.size(); ++page)
        m_pages[page]->setVisible(page == index);
}
