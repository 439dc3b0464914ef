#include "core/DataPaths.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kelvra;
using kelvra::test::ScopedEnv;

namespace {

struct EnvCase {
    const char* name;
    const char* file;        // content of .env.local
    const char* variable;    // variable to look at afterwards
    const char* preset;      // value set before loading, or null
    const char* expected;    // value afterwards, or null for unset
};

class LocalEnvFile : public ::testing::TestWithParam<EnvCase> {};

} // namespace

TEST_P(LocalEnvFile, Rule) {
    const EnvCase& c = GetParam();
    test::TempDir home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    home.write(".kelvra-ide/.env.local", c.file);
    ScopedEnv variable(c.variable, c.preset);
    ScopedEnv other("OPENAI_API_KEY", nullptr);

    DataPaths::loadLocalEnvFile();

    const char* value = std::getenv(c.variable);
    if (c.expected) {
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, c.expected);
    } else {
        EXPECT_EQ(value, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LocalEnvFile,
    ::testing::Values(
        EnvCase{"Plain", "OPENAI_MODEL=gpt\n", "OPENAI_MODEL", nullptr, "gpt"},
        EnvCase{"ExportAndDoubleQuotes", "export OPENAI_MODEL=\"gpt-5\"\n", "OPENAI_MODEL", nullptr, "gpt-5"},
        EnvCase{"SingleQuotes", "OPENAI_MODEL='gpt-5'", "OPENAI_MODEL", nullptr, "gpt-5"},
        EnvCase{"DoubleAroundSingleLosesBoth", "OPENAI_MODEL=\"'x'\"", "OPENAI_MODEL", nullptr, "x"},
        EnvCase{"LoneDoubleQuoteStays", "OPENAI_MODEL=\"", "OPENAI_MODEL", nullptr, "\""},
        EnvCase{"FirstLineWins", "OPENAI_MODEL=a\nOPENAI_MODEL=b\n", "OPENAI_MODEL", nullptr, "a"},
        EnvCase{"EnvironmentWins", "OPENAI_MODEL=file", "OPENAI_MODEL", "shell", "shell"},
        EnvCase{"EmptyPresetCountsAsSet", "OPENAI_MODEL=file", "OPENAI_MODEL", "", ""},
        EnvCase{"NotAllowListed", "PATH=/evil\n", "KELVRA_TEST_UNSET", nullptr, nullptr},
        EnvCase{"CommentLine", "#OPENAI_MODEL=x\n", "OPENAI_MODEL", nullptr, nullptr},
        EnvCase{"NoEquals", "OPENAI_MODEL\n", "OPENAI_MODEL", nullptr, nullptr},
        EnvCase{"KeyCaseMatters", "openai_model=x\n", "openai_model", nullptr, nullptr},
        EnvCase{"SpacesAroundKeyAndValue", "  OPENAI_MODEL \t=  v=w # not a comment \n", "OPENAI_MODEL", nullptr,
                "v=w # not a comment"},
        EnvCase{"UnicodeSpacesAroundKeyAndValue", "\u3000OPENAI_MODEL\u00A0=\u2003v\u00A0\n", "OPENAI_MODEL",
                nullptr, "v"},
        EnvCase{"LineBreakCharactersAreNotTrimmed", "OPENAI_MODEL=v\v\n", "OPENAI_MODEL", nullptr, "v\v"},
        EnvCase{"ExportNeedsExactlyOneSpace", "export\tOPENAI_MODEL=x", "OPENAI_MODEL", nullptr, nullptr},
        EnvCase{"InvalidUtf8IgnoresWholeFile", "OPENAI_MODEL=x\n\xff\n", "OPENAI_MODEL", nullptr, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LocalEnvFileMissing, HasNoEffect) {
    test::TempDir home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    ScopedEnv variable("OPENAI_MODEL", nullptr);
    DataPaths::loadLocalEnvFile();
    EXPECT_EQ(std::getenv("OPENAI_MODEL"), nullptr);
}
