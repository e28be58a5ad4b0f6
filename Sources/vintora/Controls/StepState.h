#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class Spinner;

// Where one step of an install or a template run stands. A failure carries what it said.
struct StepState {
    enum class Kind { failed, pending, running, skipped, done };

    Kind kind = Kind::pending;
    QString message;

    static StepState failed(QString message) { return {Kind::failed, std::move(message)}; }

    bool operator==(const StepState&) const = default;
};

// The state's mark in every progress list: an empty circle, a spinner, a muted tick for a step found done already,
// a green tick and a red cross.
class StepStateIcon : public QWidget {
    Q_OBJECT

public:
    explicit StepStateIcon(QWidget* parent = nullptr);

    void setState(const StepState& state);
    const StepState& state() const { return m_state; }

private:
    void restyle();

    StepState m_state;
    QLabel* m_symbol;
    Spinner* m_spinner;
};
