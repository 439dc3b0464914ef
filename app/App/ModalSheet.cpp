#include "App/ModalSheet.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "PaneActionsViews/PromptImproverDialog.h"
#include "RecycleViews/RecycleReviewDialog.h"

namespace kelvra {

namespace {

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

QString describe(const AppModel& app, const AppModal& modal) {
    const auto uuid = [](const Uuid& id) { return QString::fromStdString(id.toString()); };
    return std::visit(
        Overloaded{
            [&](const AppModal::NewWorktree& m) {
                return QStringLiteral("Pane %1\n%2").arg(uuid(m.originPaneID), QString::fromStdString(m.cwd));
            },
            [&](const AppModal::CreateWorktree& m) {
                return QStringLiteral("Workspace %1\n%2\nBase: %3")
                    .arg(uuid(m.tabID), QString::fromStdString(m.cwd),
                         QString::fromStdString(m.baseRef.value_or("none")));
            },
            [&](const AppModal::PromptImprover& m) { return QStringLiteral("Pane %1").arg(uuid(m.paneID)); },
            [&](const AppModal::RecycleReview& m) {
                return QStringLiteral("Pane %1\n%2")
                    .arg(uuid(m.paneID), QString::fromStdString(m.draft.briefing));
            },
            [](const AppModal::PresetWizard&) { return QString(); },
            [&](const AppModal::SetupWizard&) {
                const SetupWizardSheetValues values = ModalSheet::setupWizardValues(app);
                return QStringLiteral("Password: %1\nAccount: %2\nFirst step: %3")
                    .arg(values.collectsPassword ? QStringLiteral("asked") : QStringLiteral("not asked"),
                         values.collectsAccount ? QStringLiteral("asked") : QStringLiteral("not asked"),
                         QString::fromUtf8(chipTitle(values.firstStep)));
            },
            [](const AppModal::ThemeChooser&) { return QString(); },
            [](const AppModal::WhatsNew&) { return QString(); },
        },
        modal.value());
}

} // namespace

ModalSheet::ModalSheet(AppModel& app, QWidget* window) : QObject(window), m_app(app), m_window(window) {
    connect(&m_app, &AppModel::activeModalChanged, this, &ModalSheet::refresh);
    refresh();
}

ModalSheet::~ModalSheet() {
    delete m_dialog;
}

SetupWizardSheetValues ModalSheet::setupWizardValues(const AppModel& app) {
    SetupWizardSheetValues values{app.appLock().phase() == AppLockController::Phase::setup,
                                  app.account().phase().kind != AccountPhase::Kind::disabled};
    const std::vector<SetupWizardStep> steps = visibleSetupWizardSteps(values.collectsPassword, values.collectsAccount);
    values.firstStep = steps.empty() ? SetupWizardStep::agents : steps.front();
    return values;
}

QString ModalSheet::heading(const AppModal& modal) {
    return std::visit(Overloaded{
                          [](const AppModal::NewWorktree&) { return QStringLiteral("New Worktree"); },
                          [](const AppModal::CreateWorktree&) { return QStringLiteral("Create Worktree"); },
                          [](const AppModal::PromptImprover&) { return QStringLiteral("Improve Prompt"); },
                          [](const AppModal::RecycleReview&) { return QStringLiteral("Recycle Review"); },
                          [](const AppModal::PresetWizard&) { return QStringLiteral("Preset Wizard"); },
                          [](const AppModal::SetupWizard&) { return QStringLiteral("Setup Wizard"); },
                          [](const AppModal::ThemeChooser&) { return QStringLiteral("Theme Chooser"); },
                          [](const AppModal::WhatsNew&) { return QStringLiteral("What's New"); },
                      },
                      modal.value());
}

void ModalSheet::refresh() {
    const std::optional<AppModal>& modal = m_app.activeModal();
    const std::optional<std::string> id = modal ? std::optional(modal->id()) : std::nullopt;
    if (id == m_shownID && (m_dialog || !id))
        return;
    if (m_dialog) {
        // Replaced or cleared by the model: this sheet's close must not clear the new modal.
        QDialog* old = m_dialog;
        m_dialog = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    m_shownID = id;
    if (modal) {
        m_dialog = makeDialog(*modal);
        m_dialog->open();
    }
}

QDialog* ModalSheet::makeDialog(const AppModal& modal) {
    const Theme& theme = m_app.theme();
    auto* dialog = new QDialog(m_window);
    dialog->setObjectName(QStringLiteral("modalSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(heading(modal));
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, theme.background.toQColor());
    palette.setColor(QPalette::WindowText, theme.foreground.toQColor());
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    // Every way the sheet closes (its button, Escape, the window manager) clears the modal.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_dialog != dialog)
            return;
        m_dialog = nullptr;
        m_shownID.reset();
        dialog->deleteLater();
        m_app.setActiveModal(std::nullopt);
    });
    auto* layout = new QVBoxLayout(dialog);
    if (const auto* improver = modal.as<AppModal::PromptImprover>()) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new PromptImproverDialog(m_app, improver->paneID, improver->seed, dialog));
    } else if (const auto* review = modal.as<AppModal::RecycleReview>()) {
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new RecycleReviewDialog(m_app, review->paneID, review->draft, dialog);
        content->setDismiss([dialog] { dialog->reject(); });
        layout->addWidget(content);
        dialog->resize(RecycleReviewDialog::idealSheetSize());
    } else {
        addPlaceholder(modal, dialog, layout);
    }
    return dialog;
}

void ModalSheet::addPlaceholder(const AppModal& modal, QDialog* dialog, QVBoxLayout* layout) {
    const Theme& theme = m_app.theme();
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(heading(modal), dialog);
    QFont font = title->font();
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addWidget(title);
    const QString detail = describe(m_app, modal);
    if (!detail.isEmpty()) {
        auto* body = new QLabel(detail, dialog);
        body->setObjectName(QStringLiteral("modalSheetDetail"));
        body->setWordWrap(true);
        layout->addWidget(body);
    }
    auto* close = new GhostButtonBody(GhostButtonStyle{theme}, QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("modalSheetClose"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QAbstractButton::clicked, dialog, &QDialog::reject);
    dialog->setMinimumSize(420, 200);
}

} // namespace kelvra
