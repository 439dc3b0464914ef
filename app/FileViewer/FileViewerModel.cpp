#include "FileViewer/FileViewerModel.h"

#include <algorithm>

namespace kelvra {

FileViewerModel::FileViewerModel(const std::vector<std::string>& paths, const std::optional<std::string>& selectedPath,
                                 QObject* parent)
    : QObject(parent) {
    for (const std::string& path : paths)
        m_documents.push_back(std::make_unique<FileDocument>(path));
    const auto selected = std::find_if(m_documents.begin(), m_documents.end(), [&](const auto& document) {
        return selectedPath && document->path() == *selectedPath;
    });
    if (selected != m_documents.end())
        m_selectedID = (*selected)->id();
    else if (!m_documents.empty())
        m_selectedID = m_documents.front()->id();
}

FileViewerModel::~FileViewerModel() = default;

void FileViewerModel::setSelectedID(std::optional<Uuid> id) {
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

FileDocument* FileViewerModel::selectedDocument() const {
    if (!m_selectedID)
        return nullptr;
    for (const auto& document : m_documents) {
        if (document->id() == *m_selectedID)
            return document.get();
    }
    return nullptr;
}

bool FileViewerModel::close(const FileDocument& document) {
    const auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                    [&](const auto& candidate) { return candidate->id() == document.id(); });
    if (found == m_documents.end())
        return m_documents.empty();
    const auto position = std::size_t(found - m_documents.begin());
    const bool wasSelected = m_selectedID == (*found)->id();
    // The document goes after the list no longer holds it, so views never see it half-removed.
    std::unique_ptr<FileDocument> closed = std::move(*found);
    m_documents.erase(found);
    emit documentsChanged();
    if (wasSelected) {
        if (m_documents.empty())
            setSelectedID(std::nullopt);
        else
            setSelectedID(m_documents[std::min(position, m_documents.size() - 1)]->id());
    }
    return m_documents.empty();
}

} // namespace kelvra
