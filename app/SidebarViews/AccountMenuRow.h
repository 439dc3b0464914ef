#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include <optional>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

// One row of the account menu: a 20-point leading slot (an icon or an avatar widget), the title
// with an optional caption, and trailing content (a shortcut text, a check mark, a spinner or
// nothing). Hovering fills it faintly; a selected row keeps a fainter fill. Created by the menu.
class AccountMenuRow final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Trailing { none, shortcut, checkmark, spinner };

    // An organisation row: `leading` (an avatar) is placed in the leading slot.
    AccountMenuRow(QString title, std::optional<QString> caption, QWidget* leading, Theme theme,
                   QWidget* parent = nullptr);
    // A command row: the symbol `icon` and an optional shortcut text.
    AccountMenuRow(QString title, QString icon, std::optional<QString> shortcut, Theme theme, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const std::optional<QString>& caption() const { return m_caption; }
    bool isSelected() const { return m_selected; }
    Trailing trailing() const { return m_trailing; }
    void setState(bool selected, Trailing trailing);
    void finishAnimations() { m_hover.snapTo(m_hover.target()); }

    static constexpr double horizontalPadding = 8;
    static constexpr double leadingSize = 20;
    static constexpr double spacing = 10;
    // 38 with a caption, 30 without.
    double rowHeight() const { return m_caption ? 38 : 30; }
    // The background fill's opacity of the grey ink: hover 8 %, else selected 4 %, else none.
    static double fillOpacity(bool hovering, bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF leadingRect() const;

    QString m_title;
    std::optional<QString> m_caption;
    QString m_icon;
    std::optional<QString> m_shortcut;
    QWidget* m_leading = nullptr;
    Theme m_theme;
    bool m_selected = false;
    bool m_hovering = false;
    Trailing m_trailing = Trailing::none;
    SpringValue m_hover;
    QVariantAnimation m_spin;
};

} // namespace kelvra
