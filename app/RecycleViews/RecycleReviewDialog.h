#pragma once

#include "AppModel/RecycleDraft.h"
#include "Theme/Theme.h"
#include "core/Uuid.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QGraphicsOpacityEffect;
class QAbstractButton;

namespace kelvra {

class AppModel;
class BriefingMarkdownView;
class MemoryModel;
class SectionLabel;
class SpringValue;

// The content of the main window's sheet for a recycle review: the user edits the briefing that
// will be typed into the agent, previews it as Markdown, copies it, and confirms or cancels. It
// changes nothing itself; it reports exactly one decision to the memory model, once: Confirm
// (button or Ctrl+Return) calls confirmRecycle with the text exactly as edited, Cancel and every
// other way the sheet goes away (its close button, Escape, the window) call cancelRecycle. The
// sheet (ModalSheet) creates it and hands it the way to close itself.
class RecycleReviewDialog final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { edit, preview };

    RecycleReviewDialog(AppModel& app, Uuid paneID, RecycleDraft draft, QWidget* parent = nullptr);
    // Reports the cancel when the sheet went away undecided.
    ~RecycleReviewDialog() override;

    // How the dialog closes its sheet.
    void setDismiss(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }
    void setAssumePaneExists(bool value);

    QString text() const;
    Mode mode() const { return m_mode; }
    // Switches at once; the picker's fill slides and the panels cross-fade with the hover spring.
    void setMode(Mode mode);
    // Where the switch is shown: 0 Edit, 1 Preview (the spring may pass either end briefly).
    double modeAmount() const;
    bool isModeMoving() const;
    bool paneExists() const;
    bool isEdited() const;
    bool canConfirm() const;
    bool isDecided() const { return m_decided; }
    // "Claude Code · raw journal tail · ~/project"
    QString subtitle() const;
    QString notice() const;

    void confirm();
    void cancel();
    void copy();
    void reset();

    // The sheet's size limits and its ideal size.
    static QSize minimumSheetSize() { return {780, 560}; }
    static QSize idealSheetSize() { return {920, 720}; }
    static QSize maximumSheetSize() { return {1400, 1200}; }

signals:
    // The one decision, as it goes to the memory model.
    void confirmed(const QString& briefing);
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void focusEditorSoon();
    QWidget* makeHeader();
    QWidget* makeCaption();
    QWidget* makeFooter();
    void showModeAmount();
    // Fits the subtitle to its width, shortened at its start.
    void elideSubtitle();

    AppModel& m_app;
    QPointer<MemoryModel> m_memory;
    Uuid m_paneID;
    RecycleDraft m_draft;
    Theme m_theme;
    Mode m_mode = Mode::edit;
    bool m_assumePaneExists = false;
    bool m_decided = false;
    std::function<void()> m_dismiss;

    QLabel* m_subtitle = nullptr;
    QAbstractButton* m_editSegment = nullptr;
    QAbstractButton* m_previewSegment = nullptr;
    SectionLabel* m_editCaption = nullptr;
    SectionLabel* m_previewCaption = nullptr;
    QLabel* m_editedTag = nullptr;
    SpringValue* m_editedAmount = nullptr;
    std::function<void()> m_followEdited;
    QAbstractButton* m_reset = nullptr;
    QLabel* m_stats = nullptr;
    SpringValue* m_modeAmount = nullptr;
    QWidget* m_modeTrack = nullptr;
    // The panels and captions of Edit and Preview, each faded with the switch.
    struct Faded {
        QWidget* widget;
        QGraphicsOpacityEffect* effect;
        Mode mode;
    };
    std::vector<Faded> m_faded;
    QPlainTextEdit* m_editor = nullptr;
    QScrollArea* m_previewScroll = nullptr;
    BriefingMarkdownView* m_preview = nullptr;
    QLabel* m_noticeIcon = nullptr;
    QLabel* m_notice = nullptr;
    QAbstractButton* m_confirm = nullptr;
};

} // namespace kelvra
