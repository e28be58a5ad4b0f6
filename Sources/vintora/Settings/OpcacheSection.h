#pragma once

#include "VintoraCore/PHP/PHPOpcache.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;

// What the opcache card reads and changes; everything blocks and runs off the main thread.
struct OpcacheServices {
    std::function<QList<PHPOpcache::Version>()> versions;
    int recommendedMB = 0;
    // Each throws `Error`.
    std::function<void()> enlarge;
    std::function<void()> useDefault;

    static OpcacheServices live();
};

// "PHP 8.4: 512 MB, enlarged by Vintora".
QString opcacheRow(const PHPOpcache::Version& version);
bool canEnlarge(const QList<PHPOpcache::Version>& versions);
bool canUseDefault(const QList<PHPOpcache::Version>& versions);

// The card of the Advanced tab that shows the opcache size of every Homebrew PHP and enlarges it, or puts PHP's own
// size back, each followed by an Apache restart.
class OpcacheSection : public QWidget {
    Q_OBJECT

public:
    explicit OpcacheSection(OpcacheServices services = OpcacheServices::live(), QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> run(std::function<void()> change);
    void refresh();

    OpcacheServices m_services;
    QList<PHPOpcache::Version> m_versions;
    bool m_working = false;
    std::optional<QString> m_error;
    Spinner* m_spinner;
    QPushButton* m_useDefault;
    QPushButton* m_enlarge;
    QVBoxLayout* m_rows;
    QLabel* m_errorLine;
};
