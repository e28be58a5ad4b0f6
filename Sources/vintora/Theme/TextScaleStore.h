#pragma once

#include <QObject>

class QSettings;

// The step by which all of the app's text is made bigger or smaller, kept under "vn.textScale". Every value that
// reaches the store is snapped to a step and then written once; nothing is written at start-up. Main thread only.
class TextScaleStore : public QObject {
    Q_OBJECT

public:
    // `defaults` must outlive the store.
    explicit TextScaleStore(QSettings& defaults, QObject* parent = nullptr);
    static TextScaleStore& shared();

    double scale() const { return m_scale; }
    void setScale(double scale);

signals:
    void changed(double scale);

private:
    QSettings& m_defaults;
    double m_scale = 1.0;
};
