#include "SettingsViews/ChordRecorderModel.h"

#include <QKeyEvent>
#include <QPointer>

#include "Blocks/KeyMonitor.h"

namespace kelvra {

namespace {

bool isRemovalKey(int key) {
    return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

// A copy of a press as a plain key press, for handling after the original event is gone.
std::shared_ptr<QKeyEvent> copyOfPress(const QKeyEvent& event) {
    return std::make_shared<QKeyEvent>(QEvent::KeyPress, event.key(), event.modifiers(), event.nativeScanCode(),
                                       event.nativeVirtualKey(), event.nativeModifiers(), event.text(),
                                       event.isAutoRepeat(), event.count());
}

} // namespace

const QString& ChordRecorderModel::bareKeyMessage() {
    static const QString message = QStringLiteral("Add Meta, Alt or Ctrl — a bare key would clash with typing");
    return message;
}

ChordRecorderModel::ChordRecorderModel(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), m_rejectionTask(std::move(scheduler)) {}

ChordRecorderModel::~ChordRecorderModel() = default;

void ChordRecorderModel::startRecording() {
    if (isRecording())
        return;
    m_rejectionTask.cancel();
    m_rejection.reset();
    // Every press of every window is taken here and handled on the next turn of the loop, where
    // recording is checked again.
    m_monitor = std::make_unique<KeyMonitor>(
        [this](QKeyEvent* event) {
            QMetaObject::invokeMethod(this, [this, press = copyOfPress(*event)] { handle(*press); },
                                      Qt::QueuedConnection);
            return true;
        },
        KeyMonitor::Capture::passive);
    emit changed();
}

void ChordRecorderModel::stopRecording() {
    const bool wasShowing = isRecording() || m_rejection.has_value();
    m_monitor.reset();
    m_rejectionTask.cancel();
    m_rejection.reset();
    if (wasShowing)
        emit changed();
}

void ChordRecorderModel::toggleRecording() {
    if (isRecording())
        stopRecording();
    else
        startRecording();
}

void ChordRecorderModel::handle(const QKeyEvent& press) {
    if (!isRecording())
        return;
    if (press.key() == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    const std::uint64_t held = ModifierFlag::fromQt(press.modifiers()) & ModifierFlag::chordMask;
    if (held == 0 && isRemovalKey(press.key())) {
        const QPointer<ChordRecorderModel> guard(this);
        const auto message = m_record ? m_record(std::nullopt) : std::nullopt;
        if (!guard)
            return;
        if (message)
            show(*message);
        else if (m_allowsUnassign)
            stopRecording();
        return;
    }
    const auto chord = KeyChord::fromEvent(press);
    if (!chord) {
        if (held != 0)
            return; // shift with a letter and the like: not a shortcut, not a mistake either
        // A key that makes a chord once a modifier is added, or that types something.
        const bool wouldChord = KeyChord::fromKeyPress(press.key(), Qt::ControlModifier, press.text()).has_value();
        if (wouldChord || !press.text().isEmpty())
            show(bareKeyMessage());
        return;
    }
    const QPointer<ChordRecorderModel> guard(this);
    const auto message = m_record ? m_record(chord) : std::nullopt;
    if (!guard)
        return;
    if (message)
        show(*message);
    else
        stopRecording();
}

void ChordRecorderModel::show(const QString& message) {
    m_rejection = message;
    m_rejectionTask.start(rejectionTime, [this] { clearRejection(); });
    emit changed();
}

void ChordRecorderModel::removeChord() {
    if (m_record)
        m_record(std::nullopt);
}

void ChordRecorderModel::setSettingsSearchActive(bool active) {
    if (active)
        stopRecording();
}

void ChordRecorderModel::clearRejection() {
    if (!m_rejection)
        return;
    m_rejection.reset();
    emit changed();
}

} // namespace kelvra

#include "moc_ChordRecorderModel.cpp"
