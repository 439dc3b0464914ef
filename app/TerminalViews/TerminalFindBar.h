#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "Theme/Theme.h"

class QLabel;
class QLineEdit;

namespace kelvra {

class SpringValue;
class TerminalFindModel;

// A compact on/off button for a search option ("Aa" for match case): accent text on a tinted face
// when on, dimmed text when off.
class FindToggleButton final : public QAbstractButton {
    Q_OBJECT
public:
    FindToggleButton(const QString& label, const Theme& theme, const QString& help, QWidget* parent = nullptr);
    void setTheme(const Theme& theme);
    QSize sizeHint() const override;
    // How far the face has come toward its "on" look, 0 to 1; it follows the value with a spring.
    double onAmount() const;
    // Jumps the face to the current value (first show).
    void finishAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
    SpringValue* m_on;
};

// The find bar laid over a terminal pane: the query field, the match counter, the case option and
// previous, next and close buttons. It edits the pane's find model and reports navigation and
// closing through its callbacks; the pane does the searching and the scrolling.
class TerminalFindBar final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onNext = [] {};
        std::function<void()> onPrevious = [] {};
        std::function<void()> onClose = [] {};
    };

    TerminalFindBar(TerminalFindModel& model, const Theme& theme, Callbacks callbacks, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);
    // A new token puts the caret back into the query field.
    void setFocusToken(std::int64_t token);

    QLineEdit* field() const { return m_field; }
    QLabel* counter() const { return m_counter; }
    FindToggleButton* caseToggle() const { return m_case; }
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }
    QAbstractButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncFromModel();
    void applyTheme();
    void focusField();

    TerminalFindModel& m_model;
    Theme m_theme;
    Callbacks m_callbacks;
    std::int64_t m_focusToken = 0;
    QLabel* m_glass;
    QLineEdit* m_field;
    QLabel* m_counter;
    QWidget* m_divider;
    FindToggleButton* m_case;
    QAbstractButton* m_previous;
    QAbstractButton* m_next;
    QAbstractButton* m_close;
};

} // namespace kelvra
