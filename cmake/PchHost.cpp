// The one source of the targets that build a family's precompiled header: it only has to compile.
