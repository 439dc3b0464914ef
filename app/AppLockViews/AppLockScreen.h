#pragma once

#include <QWidget>
#include <optional>

#include "Theme/Theme.h"

class QLabel;
class QVBoxLayout;

namespace kelvra {

class AnimatedMeshBackdrop;
class AppLockController;
class AppLockErrorRow;
class AppLockGlyph;
class AppLockRunningNote;
class AppLockSecureField;
class ButtonBody;
class GlassPanel;

// The full-window lock screen: the setup card that asks for the first password, or the unlock
// card with the password field, over the theme's backdrop, with the note that work keeps running
// behind it. It reads the controller and calls its operations; what is typed lives only here,
// and the overlay builds a new screen for every lock. Engages (empty fields, focus in the
// password field) when first shown and whenever the lock generation changes.
class AppLockScreen final : public QWidget {
    Q_OBJECT
public:
    AppLockScreen(AppLockController& lock, Theme theme, QWidget* parent = nullptr);

    static constexpr double maxColumnWidth = 380;
    static constexpr double cardPadding = 28;
    static constexpr double cardCornerRadius = 22;

    // The field that takes the password: the first field of either card.
    AppLockSecureField* passwordField() const { return m_password; }
    // The setup card's repeat field; none on the unlock card.
    AppLockSecureField* confirmationField() const { return m_confirmation; }
    AppLockErrorRow* errorRow() const { return m_error; }
    GlassPanel* card() const { return m_card; }
    // Jumps the error row's entrance to its end.
    void finishAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSetupCard();
    QWidget* buildUnlockCard();
    // The card's padded column with its title and explanation in place.
    QVBoxLayout* cardColumn(QWidget* card, const QString& title, const QString& explanation);
    QLabel* label(const QString& text, double points, QFont::Weight weight, double opacity);
    void engage();
    void submitUnlock();
    void submitSetup();
    void showError(const std::optional<QString>& message);
    void layOut();

    AppLockController& m_lock;
    Theme m_theme;
    AnimatedMeshBackdrop* m_mesh;
    AppLockGlyph* m_glyph;
    GlassPanel* m_card;
    AppLockRunningNote* m_note;
    AppLockSecureField* m_password = nullptr;
    AppLockSecureField* m_confirmation = nullptr;
    AppLockErrorRow* m_error = nullptr;
    // The unlock card's arrow button, placed beside the password field by hand.
    ButtonBody* m_besideField = nullptr;
    bool m_engaged = false;
};

} // namespace kelvra
