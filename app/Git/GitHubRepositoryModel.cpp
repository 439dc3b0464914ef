#include "Git/GitHubRepositoryModel.h"

#include "core/Uuid.h"

namespace kelvra {

GitHubRepositoryModel::GitHubRepositoryModel(std::string repoPath, QObject* parent)
    : QObject(parent), m_id(Uuid::random().toString()), m_repoPath(std::move(repoPath)) {}

} // namespace kelvra

#include "moc_GitHubRepositoryModel.cpp"
