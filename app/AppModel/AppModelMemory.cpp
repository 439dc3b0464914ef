#include "AppModel/AppModel.h"

namespace kelvra {

namespace {

// The application model as the memory model sees it.
class AppModelMemoryHost final : public MemoryHost {
public:
    explicit AppModelMemoryHost(AppModel& model) : m_model(model) {}

    std::vector<Uuid> terminalPaneIDs() const override {
        std::vector<Uuid> panes;
        for (const auto& workspace : m_model.tabs())
            for (const PaneLeaf& leaf : workspace->allLeaves())
                if (leaf.kind == PaneKind::terminal)
                    panes.push_back(leaf.id);
        return panes;
    }
    TerminalSession* terminalSession(const Uuid& pane) const override {
        return m_model.terminalSessions().find(pane);
    }
    CLIAgentSessionTracker* agentTracker(const Uuid& pane) const override {
        return m_model.agentTrackers().find(pane);
    }
    const AppSettings& settings() const override { return m_model.settings(); }
    void showToast(std::string text, ToastOptions options) override {
        m_model.showToast(std::move(text), std::move(options));
    }
    void removeToast(const std::string& objectID) override { m_model.removeToast(objectID); }
    bool injectPrompt(const Uuid& pane, const std::string& text) override { return m_model.injectPrompt(pane, text); }
    void presentRecycleReview(const Uuid& pane, CLIAgent agent, const std::string& clearCommand,
                              const std::string& briefing, bool distilled) override {
        m_model.setActiveModal(AppModal(AppModal::RecycleReview{pane, RecycleDraft{agent, clearCommand, briefing, distilled}}));
    }

private:
    AppModel& m_model;
};

} // namespace

void AppModel::startMemory() {
    if (!m_memoryHost) {
        m_memoryHost = std::make_shared<AppModelMemoryHost>(*this);
        m_memory->setApp(m_memoryHost);
        m_memory->setClock([this] { return now(); });
    }
    m_memory->start();
}

} // namespace kelvra
