#pragma once

#include <QTimer>
#include <QWidget>

#include <optional>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"
#include "Workspaces/WorkspaceSidebarDrag.h"

class QLineEdit;
class QMenu;

namespace kelvra {

// What a workspace card and a group header share: a 28-point row that follows the pointer
// (hover animated with the hover spring), tells a single click from a double click, starts a
// drag once the pointer moves far enough with the button down, renames in place (Return commits,
// Escape cancels, nothing else ends it), opens a context menu on a secondary click and keeps the
// drop indicator the panel hands it. Created and laid out by the cards panel.
class SidebarRowWidget : public QWidget {
    Q_OBJECT

public:
    using Indicator = WorkspaceSidebarDrag::Landing::Indicator;

    static constexpr int rowHeight = 28;
    static constexpr double cornerRadius = 8;

    ~SidebarRowWidget() override;

    bool isHovered() const { return m_hovered; }
    bool isRenaming() const { return m_renameField != nullptr; }
    QLineEdit* renameField() const { return m_renameField; }
    const std::optional<Indicator>& dropIndicator() const { return m_dropIndicator; }
    void setDropIndicator(std::optional<Indicator> indicator);
    bool isDropInto() const;
    void setTheme(Theme theme);
    const Theme& theme() const { return m_theme; }

    // The context menu as a secondary click opens it (built anew each time, left to the caller).
    virtual QMenu* buildContextMenu() = 0;
    // Shows the rename field filled with the current name; again while renaming resets the text.
    void startRename();
    // Jumps hover animations to their end (tests, pictures).
    virtual void finishAnimations();

signals:
    // The pointer moved far enough with the primary button down: the panel starts the drag.
    void dragRequested();

protected:
    explicit SidebarRowWidget(Theme theme, QWidget* parent = nullptr);

    virtual void singleClick() = 0;
    virtual QString renameSeed() const = 0;
    virtual void commitRename(const QString& text) = 0;
    virtual void hoverChanged() {}
    // The leading edge of the rename field and its width, for the subclass's layout.
    virtual QRect renameFieldRect() const = 0;

    double hoverAmount() const { return m_hover.value(); }
    void endRename();

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(bool hovered);

    Theme m_theme;
    bool m_hovered = false;
    SpringValue m_hover;
    std::optional<Indicator> m_dropIndicator;
    QLineEdit* m_renameField = nullptr;
    QTimer m_singleClick;
    std::optional<QPoint> m_pressAt;
};

} // namespace kelvra
