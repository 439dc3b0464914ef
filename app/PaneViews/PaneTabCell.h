#pragma once

#include <QString>
#include <QWidget>

#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/SpringValue.h"
#include "PaneViews/CachedSymbol.h"
#include "Theme/Theme.h"

class QLineEdit;

namespace kelvra {

class PaneTabCloseButton;
class PaneTabStrip;

// One pane tab in the strip: its kind icon, its title or the inline rename field, and the close
// button or the attention dot, coloured by whether it is active, hovered or waiting for the user.
// It keeps only its own presentation state (hover, rename draft); everything it shows comes from
// the strip at each refresh, and its presses go to the strip, which tells clicks from drags.
// Created and owned by the strip, one per pane tab id, so a rename in progress survives refreshes
// and reordering.
class PaneTabCell final : public QWidget {
    Q_OBJECT
public:
    static constexpr double leadingPadding = 10;
    static constexpr double trailingPadding = 6;
    static constexpr double spacing = 6;
    static constexpr double iconWidth = 13;
    static constexpr double slotSize = 16;

    // What the strip hands the cell at each refresh.
    struct Content {
        WorkspaceTab::PaneTab paneTab;
        int index = 0;
        bool isActive = false;
        bool showsSeparator = false;
        double width = 0;
        Theme theme;
        Color auraColor;
        QString title;
        QString kindIcon;
        bool attention = false;
        QString closeToolTip;
    };

    PaneTabCell(PaneTabStrip& strip, Content content, QWidget* parent);

    void setContent(Content content);
    const Content& content() const { return m_content; }
    const Uuid& paneTabId() const { return m_content.paneTab.id; }

    bool isHovering() const { return m_hovering; }
    bool isRenaming() const { return m_renaming; }
    // Shown while renaming.
    QLineEdit* renameField() const { return m_renameField; }
    // Shown while the cell is hovered or active and not renaming.
    PaneTabCloseButton* closeButton() const { return m_closeButton; }
    bool showsAttentionDot() const;

    // Opens the rename field with the custom title (never the shown fallback) and focuses it.
    void beginRename();

    // Where the strip wants the cell: springs there, or jumps when `animated` is false.
    void moveToX(double x, bool animated);
    // Drawn on the theme's background above the others while it is the dragged tab.
    void setDragged(bool dragged);
    void finishAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void commitRename();
    void cancelRename();
    void updateChildren();
    QRectF titleRect() const;
    QRectF slotRect() const;

    PaneTabStrip& m_strip;
    Content m_content;
    bool m_hovering = false;
    bool m_renaming = false;
    bool m_dragged = false;
    bool m_hasPosition = false;
    bool m_hasContent = false;
    PaneTabCloseButton* m_closeButton;
    QLineEdit* m_renameField;
    SpringValue m_hover;
    SpringValue m_active;
    SpringValue m_x;
    CachedSymbol m_icon;
};

} // namespace kelvra
