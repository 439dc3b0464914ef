#include "core/ProcessEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support/TempDir.h"

extern char** environ;

using namespace kelvra;
using namespace std::string_literals;

namespace {

struct BuildCase {
    const char* name;
    std::function<ProcessEnvironment()> build;
    std::vector<std::string> entries;
};

class ProcessEnvironmentEntries : public ::testing::TestWithParam<BuildCase> {};

TEST_P(ProcessEnvironmentEntries, InNameOrder) {
    EXPECT_EQ(GetParam().build().entries(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Builder, ProcessEnvironmentEntries,
    ::testing::Values(
        BuildCase{"EmptyHasNoEntries", [] { return ProcessEnvironment(); }, {}},
        BuildCase{"LaterSetReplacesAndOrderIsByName",
                  [] { return ProcessEnvironment().set("B", "2").set("A", "1").set("B", "3"); },
                  {"A=1", "B=3"}},
        BuildCase{"ValueKeepsEqualsSigns", [] { return ProcessEnvironment().set("X", "a=b=c"); }, {"X=a=b=c"}},
        BuildCase{"EmptyValueIsKept", [] { return ProcessEnvironment().set("X", ""); }, {"X="}},
        BuildCase{"UnsetRemovesAndIgnoresUnknown",
                  [] { return ProcessEnvironment({{"A", "1"}, {"B", "2"}}).unset("A").unset("NONE"); },
                  {"B=2"}},
        BuildCase{"ApplyOverridesAndAdds",
                  [] { return ProcessEnvironment({{"A", "1"}, {"B", "2"}}).apply({{"B", "two"}, {"C", "3"}}); },
                  {"A=1", "B=two", "C=3"}}),
    [](const auto& row) { return std::string(row.param.name); });

struct InvalidCase {
    const char* name;
    std::string variable;
    std::string value;
    std::string message;
};

class ProcessEnvironmentInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(ProcessEnvironmentInvalid, EntriesRefuseWithTheVariableNamed) {
    const auto environment = ProcessEnvironment().set("GOOD", "1").set(GetParam().variable, GetParam().value);
    try {
        environment.entries();
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Builder, ProcessEnvironmentInvalid,
    ::testing::Values(
        InvalidCase{"EmptyName", "", "x", "The environment variable name \"\" is not valid."},
        InvalidCase{"NameWithEquals", "A=B", "x", "The environment variable name \"A=B\" is not valid."},
        InvalidCase{"NameWithNul", "A\0B"s, "x", "The environment variable name \"A\\0B\" is not valid."},
        InvalidCase{"ValueWithNul", "A", "x\0y"s, "The value of the environment variable A holds a NUL character."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProcessEnvironment, CurrentIsThisProcessEnvironmentNow) {
    test::ScopedEnv added("KELVRA_ENV_PROBE", "a=b");
    test::ScopedEnv removed("HOME", nullptr);
    const auto variables = ProcessEnvironment::current().variables();
    EXPECT_EQ(variables.at("KELVRA_ENV_PROBE"), "a=b");
    EXPECT_EQ(variables.count("HOME"), 0u);
}

TEST(ProcessEnvironment, CurrentSkipsMalformedEntriesAndTheFirstOfANameWins) {
    char* entries[] = {const_cast<char*>("A=1"), const_cast<char*>("NO_EQUALS"), const_cast<char*>("=nameless"),
                       const_cast<char*>("A=2"), const_cast<char*>("B="), nullptr};
    char** saved = environ;
    environ = entries;
    const auto current = ProcessEnvironment::current();
    environ = saved;
    EXPECT_EQ(current.variables(), (ProcessEnvironment::Variables{{"A", "1"}, {"B", ""}}));
}

} // namespace
