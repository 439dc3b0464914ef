#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileViewer/EditorHandle.h"
#include "FileViewer/FileDocument.h"
#include "core/Uuid.h"

namespace kelvra {

// The open files of one file-viewer pane in tab order, the selected one, and the pane's handle on
// its editor. Owns its documents. Main thread only.
class FileViewerModel final : public QObject {
    Q_OBJECT

public:
    // One document per path, in order, each starting its read; selects the first document whose
    // path is `selectedPath`, else the first, else nothing.
    FileViewerModel(const std::vector<std::string>& paths, const std::optional<std::string>& selectedPath,
                    QObject* parent = nullptr);
    ~FileViewerModel() override;

    const Uuid& id() const { return m_id; }
    const std::vector<std::unique_ptr<FileDocument>>& documents() const { return m_documents; }
    const std::optional<Uuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<Uuid> id);
    // The document whose id is selectedID; null when none is.
    FileDocument* selectedDocument() const;
    EditorHandle& editorHandle() { return m_editorHandle; }
    const EditorHandle& editorHandle() const { return m_editorHandle; }

    // Removes the document (its tab) and reports whether none is left. Closing the selected
    // document selects the one that followed it, else the new last one. An unknown document
    // changes nothing.
    bool close(const FileDocument& document);

signals:
    void documentsChanged();
    void selectedIDChanged();

private:
    Uuid m_id = Uuid::random();
    std::vector<std::unique_ptr<FileDocument>> m_documents;
    std::optional<Uuid> m_selectedID;
    EditorHandle m_editorHandle;
};

} // namespace kelvra
