#include "AppLockViews/AppLockScreen.h"

#include <QEvent>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "AppLock/AppLockController.h"
#include "AppLock/AppLockPolicy.h"
#include "AppLockViews/AppLockErrorRow.h"
#include "AppLockViews/AppLockGlyph.h"
#include "AppLockViews/AppLockRunningNote.h"
#include "AppLockViews/AppLockSecureField.h"
#include "core/DataPaths.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/FilmGrain.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/MeshBackdrop.h"
#include "DesignSystem/PrimaryButtonStyle.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

constexpr double kGlyphToCard = 24;
constexpr double kCardToNote = 22;
constexpr double kBackdropGrain = 0.035;
constexpr double kMeshIntensity = 0.8;
constexpr int kUnlockRowSpacing = 8;

} // namespace

AppLockScreen::AppLockScreen(AppLockController& lock, Theme theme, QWidget* parent)
    : QWidget(parent), m_lock(lock), m_theme(std::move(theme)) {
    m_mesh = new AnimatedMeshBackdrop(m_theme, kMeshIntensity, this);
    const bool setup = m_lock.phase() == AppLockController::Phase::setup;
    m_glyph = new AppLockGlyph(m_theme, setup ? QStringLiteral("lock.shield.fill") : QStringLiteral("lock.fill"), this);
    m_card = new GlassPanel(m_theme, cardCornerRadius, 1, this);
    m_card->setContent(setup ? buildSetupCard() : buildUnlockCard());
    m_note = new AppLockRunningNote(m_theme, this);
    connect(&m_lock, &AppLockController::lockGenerationChanged, this, &AppLockScreen::engage);
}

QLabel* AppLockScreen::label(const QString& text, double points, QFont::Weight weight, double opacity) {
    auto* result = new QLabel(text);
    result->setFont(DesignPaint::font(points, weight));
    result->setAlignment(Qt::AlignHCenter);
    result->setWordWrap(true);
    result->setTextFormat(Qt::PlainText);
    QPalette colours = result->palette();
    colours.setColor(QPalette::WindowText, withOpacity(m_theme.foreground, opacity));
    result->setPalette(colours);
    return result;
}

QVBoxLayout* AppLockScreen::cardColumn(QWidget* card, const QString& title, const QString& explanation) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(0);
    column->addWidget(label(title, 20, QFont::Bold, 1));
    column->addSpacing(6);
    column->addWidget(label(explanation, 11.5, QFont::Normal, 0.55));
    column->addSpacing(20);
    return column;
}

QWidget* AppLockScreen::buildSetupCard() {
    auto* card = new QWidget;
    auto* column =
        cardColumn(card, QStringLiteral("Protect Kelvra"), QStringLiteral("Create the password that unlocks the app."));
    if (const auto& setAside = m_lock.setAsidePasswordFile()) {
        // A reset lock must not pass unnoticed: say what became of the old file.
        auto* notice = label(QStringLiteral("The previous password file could not be read and was set aside as %1.")
                                 .arg(QString::fromStdString(DataPaths::abbreviatingHome(setAside->string()))),
                             11, QFont::Medium, 1);
        QPalette colours = notice->palette();
        colours.setColor(QPalette::WindowText, m_theme.ansiNormal[3].toQColor());
        notice->setPalette(colours);
        column->addWidget(notice);
        column->addSpacing(14);
    }
    m_password = new AppLockSecureField(
        QStringLiteral("New password (min %1 characters)").arg(AppLockPolicy::minimumLength), m_theme);
    m_confirmation = new AppLockSecureField(QStringLiteral("Repeat password"), m_theme);
    column->addWidget(m_password);
    column->addSpacing(10);
    column->addWidget(m_confirmation);
    column->addSpacing(12);
    m_error = new AppLockErrorRow(m_theme);
    column->addWidget(m_error);
    auto* submit = new PrimaryButtonBody({m_theme, m_theme.accent}, QStringLiteral("Set password & continue"));
    submit->setSymbol(QStringLiteral("checkmark.shield"));
    submit->setFocusPolicy(Qt::NoFocus);
    column->addWidget(submit, 0, Qt::AlignHCenter);
    connect(m_password, &QLineEdit::returnPressed, m_confirmation, [this] { m_confirmation->setFocus(); });
    connect(m_confirmation, &QLineEdit::returnPressed, this, &AppLockScreen::submitSetup);
    connect(submit, &QAbstractButton::clicked, this, &AppLockScreen::submitSetup);
    return card;
}

QWidget* AppLockScreen::buildUnlockCard() {
    auto* card = new QWidget;
    auto* column =
        cardColumn(card, QStringLiteral("Kelvra is locked"), QStringLiteral("Enter your password to continue."));
    m_password = new AppLockSecureField(QStringLiteral("Password"), m_theme);
    auto* submit = new PrimaryButtonBody({m_theme, m_theme.accent}, QString(), card);
    submit->setSymbol(QStringLiteral("arrow.right"));
    submit->setFocusPolicy(Qt::NoFocus);
    submit->setAccessibleName(QStringLiteral("Unlock"));
    submit->resize(submit->sizeHint());
    // The button sits beside the field outside the layout: its widget is wider than its capsule by
    // the shadow's reach, which may run into the card's padding but not into the 8-point gap.
    m_besideField = submit;
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_password, 1);
    row->addSpacing(kUnlockRowSpacing + int(std::ceil(submit->frameRect().width())));
    column->addLayout(row);
    m_password->installEventFilter(this);
    column->addSpacing(12);
    m_error = new AppLockErrorRow(m_theme);
    column->addWidget(m_error);
    connect(m_password, &QLineEdit::returnPressed, this, &AppLockScreen::submitUnlock);
    connect(submit, &QAbstractButton::clicked, this, &AppLockScreen::submitUnlock);
    return card;
}

void AppLockScreen::engage() {
    m_password->clear();
    if (m_confirmation)
        m_confirmation->clear();
    showError(std::nullopt);
    m_password->setFocus();
    // Once more on the next pass of the event loop, when the window can hand the focus over.
    QTimer::singleShot(0, m_password, [field = m_password] { field->setFocus(); });
    if (m_lock.phase() == AppLockController::Phase::locked)
        m_lock.requestBiometricUnlock();
}

void AppLockScreen::submitUnlock() {
    showError(m_lock.unlock(m_password->text()));
    if (m_error->message()) {
        m_password->clear();
        m_password->setFocus();
    }
}

void AppLockScreen::submitSetup() {
    showError(m_lock.completeSetup(m_password->text(), m_confirmation->text()));
    // Both entries stay so that they can be corrected.
    if (m_error->message())
        m_password->setFocus();
}

void AppLockScreen::showError(const std::optional<QString>& message) {
    m_error->setMessage(message);
}

void AppLockScreen::finishAnimations() {
    m_error->finishAnimations();
}

void AppLockScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layOut();
    if (!m_engaged) {
        m_engaged = true;
        engage();
    }
}

bool AppLockScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_password && m_besideField && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect field = m_password->geometry();
        const QRectF capsule = m_besideField->frameRect();
        m_besideField->move(field.right() + 1 + kUnlockRowSpacing - int(capsule.left()),
                            field.center().y() - m_besideField->height() / 2);
    }
    return QWidget::eventFilter(watched, event);
}

bool AppLockScreen::event(QEvent* event) {
    // A card that grows (an error row appearing) asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        layOut();
    return QWidget::event(event);
}

void AppLockScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void AppLockScreen::layOut() {
    m_mesh->setGeometry(rect());
    const QMargins shadow = GlassPanel::shadowMargins();
    const int cardWidth = int(std::min<double>(maxColumnWidth, width() - 32)) + shadow.left() + shadow.right();
    const int cardHeight = m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    const int badge = int(AppLockGlyph::badgeDiameter);
    const int noteHeight = m_note->sizeHint().height();
    const int panelHeight = cardHeight - shadow.top() - shadow.bottom();
    const int total = badge + int(kGlyphToCard) + panelHeight + int(kCardToNote) + noteHeight;
    const int top = (height() - total) / 2;
    const int centreX = width() / 2;

    const QSize glyph = m_glyph->size();
    m_glyph->move(centreX - glyph.width() / 2, top + badge / 2 - glyph.height() / 2);
    const int panelTop = top + badge + int(kGlyphToCard);
    m_card->setGeometry(centreX - cardWidth / 2, panelTop - shadow.top(), cardWidth, cardHeight);
    const int noteWidth = std::min(width(), m_note->sizeHint().width());
    m_note->setGeometry(centreX - noteWidth / 2, panelTop + panelHeight + int(kCardToNote), noteWidth, noteHeight);
}

void AppLockScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    painter.fillRect(area, m_theme.background.toQColor());
    painter.fillRect(area, vertical(area, m_theme.backdrop()));
    filmGrain(painter, area, kBackdropGrain);
}

} // namespace kelvra

#include "moc_AppLockScreen.cpp"
