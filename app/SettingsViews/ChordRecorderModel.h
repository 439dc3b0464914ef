#pragma once

#include <QObject>
#include <QString>
#include <Qt>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Input/KeyChord.h"
#include "Scheduler/ScheduledTask.h"

class QKeyEvent;

namespace kelvra {

class KeyMonitor;

// The recording state of one shortcut row's chord button. While recording, an application-wide
// key monitor takes every key press of every window (no menu shortcut, field or pane sees it)
// and hands it to handle() on a later turn of the event loop. Presses become a chord for
// `record`, a removal, the end of recording or a refusal shown for 2.6 s. Owned by the row's
// recorder view; recording ends when it is destroyed. Main thread only.
class ChordRecorderModel final : public QObject {
    Q_OBJECT
public:
    // Binds a chord (or removes the binding, with none); none when done, else the refusal.
    using Record = std::function<std::optional<QString>(const std::optional<KeyChord>&)>;

    static constexpr std::chrono::milliseconds rejectionTime{2600};
    static const QString& bareKeyMessage();

    explicit ChordRecorderModel(std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(),
                                QObject* parent = nullptr);
    ~ChordRecorderModel() override;

    void setRecord(Record record) { m_record = std::move(record); }
    bool allowsUnassign() const { return m_allowsUnassign; }
    void setAllowsUnassign(bool allows) { m_allowsUnassign = allows; }

    bool isRecording() const { return m_monitor != nullptr; }
    const std::optional<QString>& rejection() const { return m_rejection; }

    void startRecording();
    void stopRecording();
    // The button's click.
    void toggleRecording();
    // One key press taken while recording; ignored once recording has ended.
    void handle(const QKeyEvent& press);
    // Shows a refusal for 2.6 s; a newer one restarts the time.
    void show(const QString& message);

    // Whether the context menu offers removal: the row allows it and has a chord.
    bool offersRemoval(bool hasChord) const { return m_allowsUnassign && hasChord; }
    // The context menu's removal: the answer is ignored and recording is untouched.
    void removeChord();

    // The settings window's search: any turn to it ends recording, and so does it becoming active.
    void noteSearchInteraction() { stopRecording(); }
    void setSettingsSearchActive(bool active);

signals:
    // isRecording or the rejection changed.
    void changed();

private:
    void clearRejection();

    Record m_record;
    bool m_allowsUnassign = false;
    std::unique_ptr<KeyMonitor> m_monitor;
    std::optional<QString> m_rejection;
    ScheduledTask m_rejectionTask;
};

} // namespace kelvra
