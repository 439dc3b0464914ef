#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <vector>

#include "AppModel/Toast.h"
#include "Theme/Color.h"
#include "core/Uuid.h"

class QWidget;

namespace kelvra {

class AppModel;
struct Theme;

// The model's toasts in the bottom-right corner of the window it covers: one glass row per toast in
// the order of AppModel::toasts, right-aligned, the newest lowest. Rows are children of the covered
// widget rather than of one stack widget, so that a row without an action lets clicks through to
// what lies under it while a row with one takes them. Rows enter and leave with a fade and a scale
// from 0.95 on the bouncy spring, and the rows that stay slide to their new places on the same
// spring when others arrive or leave. Sets no time-outs: the model removes its toasts.
class ToastStack final : public QObject {
    Q_OBJECT
public:
    static constexpr int margin = 16;
    static constexpr int spacing = 8;
    static constexpr double detailWidth = 320;

    ToastStack(AppModel& app, QWidget* cover);
    ~ToastStack() override;

    // The rows shown now, top to bottom (leaving rows not included).
    std::vector<QWidget*> rows() const;
    QWidget* row(const Uuid& toast) const;
    // The row's panel in the covered widget's coordinates, where it is now (possibly mid-slide).
    QRect panelGeometry(const Uuid& toast) const;
    // Ends every slide at its destination.
    void finishSlides();

    // The glyph of a toast that is not persistent: its symbol name and colour.
    static QString glyphSymbol(ToastKind kind);
    static Color glyphColor(ToastKind kind, const Theme& theme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        Toast toast;
        QPointer<QWidget> row;
    };

    void refresh();
    // Lays the rows out from the bottom; rows already on screen slide there when `animated`.
    void place(bool animated);
    QWidget* makeRow(const Toast& toast);
    void dropRow(QWidget* row, bool animated);

    AppModel& m_app;
    QWidget* m_cover;
    std::vector<Shown> m_shown;
};

} // namespace kelvra
