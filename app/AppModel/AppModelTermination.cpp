#include "AppModel/AppModel.h"

namespace kelvra {

void AppModel::flushPendingSaves() {
    flushPendingLayoutSave();
    flushPendingScrollbackSaves();
}

} // namespace kelvra
