#pragma once

#include "Browser/WebEngine.h"

namespace kelvra::WebEngineModule {

// The web engine, loaded on the first call from beside the executable, else from the build tree;
// it stays loaded for the process's life. Null, with the reason logged once, when the module cannot
// be loaded. Main thread only.
WebEngine* engine();

} // namespace kelvra::WebEngineModule
