#pragma once

#include <string>

#include <QObject>

namespace kelvra {

// What the GitHub list models of one working copy share: their identity and the repository
// their client asks about.
class GitHubRepositoryModel : public QObject {
    Q_OBJECT

public:
    const std::string& id() const { return m_id; }
    // The working copy whose items the model lists.
    const std::string& repoPath() const { return m_repoPath; }

protected:
    explicit GitHubRepositoryModel(std::string repoPath, QObject* parent = nullptr);

private:
    std::string m_id;
    std::string m_repoPath;
};

} // namespace kelvra
