#pragma once

#include <optional>

#include <QWidget>

#include "AppModel/PromptImproverSeed.h"
#include "core/Uuid.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace kelvra {

class AppModel;
class PromptImproverSheet;
class SidebarSpinner;
template <class Style> class StyledButtonBody;
struct GhostButtonStyle;
struct PrimaryButtonStyle;

// The prompt improver as the content of the main window's sheet: header with the target picker,
// the request and result editors, and the Cancel, Copy and Insert footer. Owns its sheet model;
// both go when the sheet closes. Return runs Improve before the first result and Insert after
// it (unless a multi-line editor takes the key); Escape is the sheet's own close.
class PromptImproverDialog final : public QWidget {
    Q_OBJECT

public:
    PromptImproverDialog(AppModel& app, Uuid paneID, std::optional<PromptImproverSeed> seed, QWidget* parent = nullptr);

    PromptImproverSheet& sheet() const { return *m_sheet; }
    QPlainTextEdit* requestEditor() const { return m_request; }
    QPlainTextEdit* resultEditor() const { return m_result; }
    QAbstractButton* improveButton() const;
    QAbstractButton* insertButton() const;
    QAbstractButton* copyButton() const;
    QToolButton* targetPicker() const { return m_picker; }
    // Fills the picker's menu from the model (done on every opening).
    void rebuildTargetMenu();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& m_app;
    PromptImproverSheet* m_sheet;
    bool m_shownOnce = false;
    QLabel* m_subtitle;
    QToolButton* m_picker;
    QMenu* m_pickerMenu;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QLabel* m_requestComment;
    QPlainTextEdit* m_request;
    StyledButtonBody<PrimaryButtonStyle>* m_improve;
    SidebarSpinner* m_spinner;
    QLabel* m_error;
    QWidget* m_resultSection;
    QLabel* m_resultComment;
    QPlainTextEdit* m_result;
    StyledButtonBody<GhostButtonStyle>* m_copy;
    StyledButtonBody<PrimaryButtonStyle>* m_insert;
};

} // namespace kelvra
