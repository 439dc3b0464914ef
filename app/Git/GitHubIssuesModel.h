#pragma once

#include <utility>

#include "Git/GitHubRepositoryModel.h"

namespace kelvra {

// The observable issue list of one repository on GitHub. Created on the main thread by the
// repository's GitReviewModel on first use and owned by it for its whole life. Creating it runs
// no command and starts no polling: the issues panel starts both when it is shown.
class GitHubIssuesModel final : public GitHubRepositoryModel {
    Q_OBJECT

public:
    explicit GitHubIssuesModel(std::string repoPath, QObject* parent = nullptr)
        : GitHubRepositoryModel(std::move(repoPath), parent) {}
};

} // namespace kelvra
