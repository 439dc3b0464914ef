#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/SpringValue.h"
#include "Releases/ReleaseNote.h"
#include "Theme/Theme.h"

class QAbstractButton;

namespace kelvra {

class SidebarMotionEffect;

// The sidebar's announcement of the running version's release note: the "WHAT'S NEW" caption
// with the note's version, its title and summary (two lines each), a "See more" link that opens
// the whole story and a dismiss button that shows only while the pointer is over the card. The
// sidebar decides whether it shows and wires both actions.
class WhatsNewCard final : public QWidget {
    Q_OBJECT

public:
    WhatsNewCard(ReleaseNote note, Theme theme, std::function<void()> onOpen, std::function<void()> onDismiss,
                 QWidget* parent = nullptr);

    const ReleaseNote& note() const { return m_note; }
    void setTheme(Theme theme);
    bool hovering() const { return m_hovering; }
    QAbstractButton* seeMoreLink() const { return m_link; }
    IconButtonBody* dismissButton() const { return m_dismiss; }

    // Comes in and goes out with the bouncy spring: scaled from 94 % about the middle of its bottom
    // edge, moved up from below its bottom edge and faded in; leaving runs the same backwards, then
    // the card deletes itself. Off screen both happen at once.
    void enter();
    void leave();
    bool isLeaving() const { return m_leaving; }
    // 0 gone, 1 fully in (the spring may pass 1 briefly).
    double presence() const { return m_presence.value(); }
    bool isMoving() const { return m_presence.isMoving(); }
    void finishTransition() { m_presence.snapTo(m_presence.target()); }
    static constexpr double enteringScale = 0.94;

    // At most `maxLines` lines of `text` wrapped to `width`, the last one cut with an ellipsis
    // when the text goes on.
    static QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    void applyPresence();
    void presenceSettled();

    ReleaseNote m_note;
    Theme m_theme;
    bool m_hovering = false;
    QAbstractButton* m_link = nullptr;
    IconButtonBody* m_dismiss = nullptr;
    SpringValue m_presence;
    QPointer<SidebarMotionEffect> m_motion;
    bool m_leaving = false;
};

} // namespace kelvra
