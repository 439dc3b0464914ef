#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace kelvra {

// Shows every event of a widget and of each widget inside it, those added later included, to a
// callback that only looks: events always go on to where they were headed. Owned by the root.
// An event a child ignores reaches the callback again for each parent it passes on its way up.
class SubtreeEventObserver final : public QObject {
    Q_OBJECT
public:
    using Observer = std::function<void(QObject* watched, QEvent* event)>;

    SubtreeEventObserver(QWidget* root, Observer observer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);

    Observer m_observer;
};

} // namespace kelvra
