#pragma once

#include <string>

#include <QObject>

namespace kelvra {

// The observable pull-request list of one repository on GitHub. Created on the main thread by the
// repository's GitReviewModel on first use and owned by it for its whole life. Creating it runs
// no command and starts no polling: the pull-request panel starts both when it is shown.
class GitHubPullRequestsModel final : public QObject {
    Q_OBJECT

public:
    explicit GitHubPullRequestsModel(std::string repoPath, QObject* parent = nullptr);

    const std::string& id() const { return m_id; }
    // The working copy whose pull-requests this lists.
    const std::string& repoPath() const { return m_repoPath; }

private:
    std::string m_id;
    std::string m_repoPath;
};

} // namespace kelvra
