#include "Git/GitHubIssuesModel.h"

#include "core/Uuid.h"

namespace kelvra {

GitHubIssuesModel::GitHubIssuesModel(std::string repoPath, QObject* parent)
    : QObject(parent), m_id(Uuid::random().toString()), m_repoPath(std::move(repoPath)) {}

} // namespace kelvra
