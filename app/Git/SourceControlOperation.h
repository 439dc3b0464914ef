#pragma once

namespace kelvra {

// The actions of the source-control sidebar, carried out one at a time by the review model.
enum class SourceControlOperation {
    commit,
    commitAndPush,
    commitAndSync,
    stageAll,
    push,
    forcePush,
    createPR,
    pull,
    fastForward,
    sync,
    rebase,
    fetch,
    publish,
};

} // namespace kelvra
