#include "AppModel/AppModel.h"

#include "Releases/ReleaseNotesCatalog.h"

namespace kelvra {

std::optional<ReleaseNote> AppModel::runningReleaseNote() const {
    const std::optional<QString> running =
        m_runningVersion ? m_runningVersion() : ReleaseNotesCatalog::runningVersion();
    if (!running)
        return std::nullopt;
    return ReleaseNotesCatalog::note(*running, m_releaseNotes ? m_releaseNotes() : ReleaseNotesCatalog::all());
}

} // namespace kelvra
