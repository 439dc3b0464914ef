#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kelvra {

// The popover window of a crew header button: a frameless popup below its anchor (above when
// the screen has no room) holding one content widget. A click outside closes it, and that click
// is not replayed, so a click on the anchor only closes it. Calls `onClosed` once it is hidden,
// however that happened.
class CrewPopover final : public QWidget {
public:
    CrewPopover(QWidget* anchor, std::function<void()> onClosed);

    // Takes the content (none for an empty popover), sizes itself to it and shows below the anchor.
    void present(QWidget* content);
    QWidget* content() const { return m_content; }
    // Clears the owner's pointer first, so the closing call-back sees it closed, then hides the
    // popover and deletes it once the event that closed it is handled.
    static void dismiss(QPointer<CrewPopover>& popover);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_anchor;
    QWidget* m_content = nullptr;
    std::function<void()> m_onClosed;
};

} // namespace kelvra
