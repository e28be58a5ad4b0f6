#pragma once

#include "vintora/Models/SiteSizeStore.h"

#include <QWidget>

#include <optional>

class ElidingLabel;
class QLabel;

// "Calculating sizes 4/12": the count names the site being measured, so it never passes the total.
QString sizeProgressText(const SiteSizeStore::Progress& progress);

// The bar at the foot of the sidebar while sizes are measured: the count and the folder being measured, shortened
// in the middle. Hidden while nothing is measured.
class SizeProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit SizeProgressBar(QWidget* parent = nullptr);

    void setProgress(const std::optional<SiteSizeStore::Progress>& progress);

private:
    QLabel* m_count;
    ElidingLabel* m_path;
};
