#!/usr/bin/env bash
# check-layers accepts a tree whose includes respect the layers and refuses each planted
# crossing: core into app/, the terminal engine into a view folder, Qt into a command-line kit.
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

plant() { # plant FILE INCLUDE-LINE
    mkdir -p "$work/tree/$(dirname "$1")"
    printf '%s\n' "$2" >>"$work/tree/$1"
}
fresh_tree() {
    rm -rf "$work/tree"
    plant core/DataPaths.cpp '#include "core/DataPaths.h"'
    plant crew-kit/CrewWire.cpp '#include "core/StoreJson.h"'
    plant crew-tool/main.cpp '#include "crew-kit/CrewCLI.h"'
    plant app/Terminal/TerminalSession.cpp '#include "Git/GitRunner.h"'
    plant app/Terminal/TerminalSession.h '#include <QObject>'
    plant app/Blocks/GridSelectionOverlay.cpp '#include "Terminal/TerminalSession.h"'
    plant app/Blocks/GridSelectionOverlay.h '#include <QWidget>'
    plant app/Git/GitRunner.h '#include "core/Utf8.h"'
}

failed=0
expect() { # expect pass|fail NAME
    if bash "$script" "$work/tree" >"$work/out" 2>&1; then outcome=pass; else outcome=fail; fi
    if [ "$outcome" != "$1" ]; then
        echo "FAILED: $2: expected $1, got $outcome"; cat "$work/out"; failed=1
    else
        echo "ok: $2"
    fi
}

fresh_tree
expect pass "a tree within its layers"

fresh_tree; plant core/DataPaths.cpp '#include "Terminal/Block.h"'
expect fail "core includes app/"

fresh_tree; plant app/Terminal/TerminalSession.cpp '#include "Blocks/GridSelectionOverlay.h"'
expect fail "the terminal engine includes a view folder"

fresh_tree; plant app/Terminal/TerminalSession.cpp '#include <QtWidgets/QWidget>'
expect fail "the terminal engine includes Qt Widgets"

fresh_tree; plant memory-kit/MemoryNote.cpp '#include <QString>'
expect fail "a command-line kit includes Qt"

fresh_tree; plant crew-kit/CrewWire.cpp '#include "memory-kit/MemoryNote.h"'
expect fail "one kit includes the other"

exit $failed
