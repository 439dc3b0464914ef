#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Usage/CodexCredentialReader.h"
#include "support/UnsignedJwt.h"

namespace kelvra {
namespace {

using test::unsignedJwt;

std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

const std::string kCodexReaderAccess =
    unsignedJwt({{"exp", 1700000000}, {"https://api.openai.com/profile", {{"email", "a@example.com"}}}});
const std::string kCodexReaderDocument = nlohmann::json{
    {"tokens",
     {{"access_token", " " + kCodexReaderAccess + "\n"}, {"refresh_token", "r1"}, {"account_id", " acc "}}},
    {"last_refresh", "2025-01-01T00:00:00Z"}}.dump();

CodexCredentials codexReaderExpected() {
    CodexCredentials credentials;
    credentials.accessToken = kCodexReaderAccess;
    credentials.refreshToken = "r1";
    credentials.accountID = "acc";
    credentials.expiresAt = Date(std::chrono::seconds(1700000000));
    return credentials;
}

CodexCredentials codexReaderKeyOnly() {
    CodexCredentials credentials;
    credentials.hasAPIKey = true;
    return credentials;
}

struct CodexParseCase {
    const char* name;
    std::string text;
    std::optional<CodexCredentials> credentials;
};

class CodexCredentialParse : public ::testing::TestWithParam<CodexParseCase> {};

TEST_P(CodexCredentialParse, Document) {
    EXPECT_EQ(CodexCredentialReader::parse(GetParam().text), GetParam().credentials);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CodexCredentialParse,
    ::testing::Values(
        CodexParseCase{"TokensTrimmed", kCodexReaderDocument, codexReaderExpected()},
        CodexParseCase{"HexText", hexOf(kCodexReaderDocument), codexReaderExpected()},
        CodexParseCase{"HexTextWithPrefixAndLineFeed", "0X" + hexOf(kCodexReaderDocument) + "\n",
                       codexReaderExpected()},
        CodexParseCase{"OddHexDigits", hexOf(kCodexReaderDocument) + "a", std::nullopt},
        CodexParseCase{"ApiKeyOnly", R"({"OPENAI_API_KEY": "sk-x"})", codexReaderKeyOnly()},
        CodexParseCase{"BlankAccessWithoutKey", R"({"tokens": {"access_token": "   "}})", std::nullopt},
        CodexParseCase{"BlankAccessWithBlankKey",
                       R"({"tokens": {"access_token": "   "}, "OPENAI_API_KEY": " "})", codexReaderKeyOnly()},
        CodexParseCase{"EmptyKeyOnly", R"({"OPENAI_API_KEY": ""})", std::nullopt},
        CodexParseCase{"NullMembersAreMissing",
                       R"({"tokens": null, "OPENAI_API_KEY": "k", "last_refresh": null})",
                       codexReaderKeyOnly()},
        CodexParseCase{"MistypedMemberRefusesTheDocument", R"({"OPENAI_API_KEY": "k", "last_refresh": 5})",
                       std::nullopt},
        CodexParseCase{"MistypedTokenRefusesTheDocument",
                       R"({"OPENAI_API_KEY": "k", "tokens": {"account_id": 1}})", std::nullopt},
        CodexParseCase{"NotJson", "not json", std::nullopt}, CodexParseCase{"Array", "[]", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct CodexProfileCase {
    const char* name;
    std::string token;
    CodexCredentialReader::JwtProfile profile;
};

class CodexTokenProfile : public ::testing::TestWithParam<CodexProfileCase> {};

TEST_P(CodexTokenProfile, EmailAndPlanType) {
    EXPECT_EQ(CodexCredentialReader::jwtProfile(GetParam().token), GetParam().profile);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, CodexTokenProfile,
    ::testing::Values(
        CodexProfileCase{"ProfileAndAuthClaims",
                         unsignedJwt({{"email", "top@example.com"},
                                      {"https://api.openai.com/profile", {{"email", " p@example.com "}}},
                                      {"https://api.openai.com/auth", {{"chatgpt_plan_type", "plus"}}}}),
                         {"p@example.com", "plus"}},
        CodexProfileCase{"TopLevelEmailWithoutProfile",
                         unsignedJwt({{"email", "top@example.com"}}),
                         {"top@example.com", std::nullopt}},
        CodexProfileCase{
            "EmptyProfileEmailStillWins",
            unsignedJwt({{"email", "top@example.com"}, {"https://api.openai.com/profile", {{"email", ""}}}}),
            {std::nullopt, std::nullopt}},
        CodexProfileCase{"BlankPlanType",
                         unsignedJwt({{"https://api.openai.com/auth", {{"chatgpt_plan_type", "  "}}}}),
                         {std::nullopt, std::nullopt}},
        // "header..claims.signature": the claims are read from the third piece.
        CodexProfileCase{"EmptyMiddlePieceSkipped",
                         "eyJhbGciOiJub25lIn0." + unsignedJwt({{"email", "x@example.com"}}).substr(19),
                         {"x@example.com", std::nullopt}},
        CodexProfileCase{"NotAToken", "opaque", {}}, CodexProfileCase{"BadBase64", "a.!!!.b", {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CodexCredentialReader, ExpiryIsANumericExpClaimOnly) {
    EXPECT_EQ(CodexCredentialReader::jwtExpiry(unsignedJwt({{"exp", 1700000000.5}})),
              Date(std::chrono::milliseconds(1700000000500)));
    EXPECT_EQ(CodexCredentialReader::jwtExpiry(unsignedJwt({{"exp", "1700000000"}})), std::nullopt);
    EXPECT_EQ(CodexCredentialReader::jwtExpiry(unsignedJwt({{"exp", true}})), std::nullopt);
    EXPECT_EQ(CodexCredentialReader::jwtExpiry(unsignedJwt({{"exp", 1e300}})), std::nullopt);
}

} // namespace
} // namespace kelvra
