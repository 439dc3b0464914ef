#include "Git/CommitMenuLogic.h"

namespace kelvra::CommitMenuLogic {

std::vector<std::string> showChangesArguments(const std::string& sha, bool isRoot, bool numstat) {
    return {"diff", numstat ? "--numstat" : "--no-color", "--end-of-options",
            isRoot ? std::string(kEmptyTreeId) : sha + "^", sha};
}

} // namespace kelvra::CommitMenuLogic
