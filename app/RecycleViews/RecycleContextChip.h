#pragma once

#include "Theme/Theme.h"
#include "core/Uuid.h"

#include <QAbstractButton>
#include <QPointer>

#include <cstdint>

namespace kelvra {

class MemoryModel;

// The pane header's context-size chip: shown once the pane's estimated context reaches the
// threshold, it names the size and starts a context recycle with one click; dimmed and disabled
// while that pane's recycle runs. It follows the memory model's estimates and recycling set by
// itself and hides (taking no space) when there is nothing to show. The header creates it while
// MemoryModel::recycleChipThreshold gives a threshold.
class RecycleContextChip final : public QAbstractButton {
    Q_OBJECT
public:
    RecycleContextChip(MemoryModel& memory, Uuid paneID, std::int64_t thresholdTokens, Theme theme,
                       QWidget* parent = nullptr);

    void setThresholdTokens(std::int64_t tokens);
    void setTheme(Theme theme);
    // Whether the pane has an estimate at or above the threshold.
    bool shouldShow() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<MemoryModel> m_memory;
    Uuid m_paneID;
    std::int64_t m_threshold;
    Theme m_theme;
    QString m_label;
};

} // namespace kelvra
