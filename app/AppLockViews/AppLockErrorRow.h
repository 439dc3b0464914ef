#pragma once

#include <QWidget>
#include <optional>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

// The warning row of the lock cards: a triangle and the controller's message in the theme's red.
// It appears with a fade and a scale from 95%; without a message it takes no space.
class AppLockErrorRow final : public QWidget {
    Q_OBJECT
public:
    explicit AppLockErrorRow(Theme theme, QWidget* parent = nullptr);

    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& message);
    void finishAnimations() { m_appearance.snapTo(m_appearance.target()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Long messages (a file path) wrap rather than lose their middle.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The message's wrapped lines in the space beside the symbol.
    QRectF textBounds(double width) const;

    Theme m_theme;
    std::optional<QString> m_message;
    SpringValue m_appearance;
};

} // namespace kelvra
