#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "AppModel/PromptImproverSeed.h"
#include "AppModel/PromptTargetChoice.h"
#include "AppModel/PromptTargetGroup.h"
#include "Agents/CLIAgent.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;

// The state and steps of one presentation of the prompt improver sheet: the request, the model's
// rewrite, the target pane, and what the sheet derives from them and the application model. Made
// by the sheet's view when the modal is shown and dropped with it, so a reply that arrives after
// the sheet closed finds nobody to update. Main thread only.
class PromptImproverSheet final : public QObject {
    Q_OBJECT

public:
    PromptImproverSheet(AppModel& app, Uuid paneID, std::optional<PromptImproverSeed> seed, QObject* parent = nullptr);

    const std::optional<PromptImproverSeed>& seed() const { return m_seed; }
    const Uuid& targetPaneID() const { return m_targetPaneID; }
    // Changes only the target: the request, the rewrite and its agent stay.
    void setTargetPaneID(const Uuid& pane);
    const std::string& request() const { return m_request; }
    void setRequest(std::string request);
    const std::string& improvedText() const { return m_improvedText; }
    void setImprovedText(std::string text);
    bool hasResult() const { return m_hasResult; }
    const std::optional<CLIAgent>& resultAgent() const { return m_resultAgent; }
    bool improving() const { return m_improving; }
    const std::optional<std::string>& error() const { return m_error; }

    // Derived from the application model at each call.
    bool targetExists() const;
    std::optional<CLIAgent> agent() const;
    std::vector<PromptTargetGroup> targetGroups() const;
    std::optional<std::string> targetWorkspaceTitle() const;
    std::optional<std::string> targetSubtitle() const;
    bool isConfigured() const;
    bool canImprove() const;
    bool canInsert() const;
    std::string resultComment() const;
    std::string requestComment() const;
    // The banner's text while the improver is not configured; none once it is.
    std::optional<std::string> warning() const;
    std::string improveLabel() const;
    std::string insertLabel() const;
    std::string chipText() const;
    std::string pickerTooltip() const;
    static std::string menuTitle(const PromptTargetChoice& choice);

    // What Return does: Improve before the first result, Insert after it.
    enum class DefaultAction { improve, insert };
    DefaultAction defaultAction() const { return m_hasResult ? DefaultAction::insert : DefaultAction::improve; }
    void performDefaultAction();

    // The showing step: a seed fills an empty request, and a seeded sheet that can improve starts.
    void show();
    // One request at a time; the reply replaces the rewrite, a failure keeps it.
    void improve();
    // Closes the sheet, then puts the trimmed rewrite into the target pane without submitting it.
    void insert();
    // The rewrite as shown, untrimmed, to the clipboard; the sheet stays.
    void copy() const;
    void close();
    void openSettings();

signals:
    // Any field above changed.
    void changed();

private:
    void finishImprove(std::optional<std::string> reply, std::optional<std::string> failure,
                       std::optional<CLIAgent> agent);

    AppModel& m_app;
    std::optional<PromptImproverSeed> m_seed;
    Uuid m_targetPaneID;
    std::string m_request;
    std::string m_improvedText;
    bool m_hasResult = false;
    std::optional<CLIAgent> m_resultAgent;
    bool m_improving = false;
    std::optional<std::string> m_error;
};

} // namespace kelvra
