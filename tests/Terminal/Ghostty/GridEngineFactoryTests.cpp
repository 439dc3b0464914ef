// Which engine a session gets, including when the library cannot create its objects.
#include <gtest/gtest.h>

#include "Terminal/Ghostty/GridEngineFactory.h"
#if KELVRA_GHOSTTY_VT_OWN
#include "Terminal/Ghostty/Libvterm/GhosttyVtFaults.h"
#endif

using namespace kelvra;

TEST(GridEngineFactory, BuiltinPreferenceGivesTheBuiltInEmulator) {
    auto engine = makeGridEngine(TerminalEnginePreference::builtin);
    EXPECT_FALSE(engine->prefersRawInput());
    EXPECT_FALSE(engine->supportsScrollback());
    EXPECT_EQ(engine->columns(), 80);
    EXPECT_EQ(engine->rows(), 24);
}

TEST(GridEngineFactory, AutoAndGhosttyGiveTheLibraryEngine) {
    for (auto preference : {TerminalEnginePreference::automatic, TerminalEnginePreference::ghostty}) {
        auto engine = makeGridEngine(preference);
        EXPECT_TRUE(engine->prefersRawInput());
        EXPECT_TRUE(engine->supportsScrollback());
        EXPECT_EQ(engine->styledLines().size(), 24u);
    }
}

#if KELVRA_GHOSTTY_VT_OWN

namespace {

// Fails the library's n-th object creation: the terminal, the render state, the row iterator,
// the row cells.
class CreationFailure : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { ghosttyvt::failObjectCreationAfter(-1); }
};

} // namespace

TEST_P(CreationFailure, FallsBackToTheBuiltInEmulatorAndFreesWhatWasCreated) {
    ghosttyvt::failObjectCreationAfter(GetParam());
    auto engine = makeGridEngine(TerminalEnginePreference::ghostty);
    EXPECT_FALSE(engine->prefersRawInput());
    EXPECT_FALSE(engine->supportsScrollback());
    EXPECT_EQ(engine->columns(), 80);
    EXPECT_EQ(ghosttyvt::liveObjects(), 0);
}

namespace {

std::string objectName(const ::testing::TestParamInfo<int>& info) {
    static const char* names[] = {"Terminal", "RenderState", "RowIterator", "RowCells"};
    return names[info.param];
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EachObject, CreationFailure, ::testing::Values(0, 1, 2, 3), objectName);

TEST(GridEngineFactory, ReleasingTheEngineFreesTheLibraryObjects) {
    auto engine = makeGridEngine(TerminalEnginePreference::automatic);
    EXPECT_EQ(ghosttyvt::liveObjects(), 4);
    engine.reset();
    EXPECT_EQ(ghosttyvt::liveObjects(), 0);
}

#endif
