#include <gtest/gtest.h>

#include <QProcess>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "AppLock/AppLockCredential.h"
#include "AppLock/AppLockPasswordHasher.h"
#include "AppLock/AppLockPolicy.h"
#include "AppLock/AppLockStore.h"
#include "Workspaces/RowName.h"
#include "core/Base64.h"
#include "core/StoreJson.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using test::TempDir;

std::string hexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

// The key `openssl kdf` derives for the same inputs, as lower-case hex.
std::string opensslPbkdf2(std::string_view password, std::string_view salt, std::uint64_t iterations) {
    QProcess openssl;
    openssl.start("openssl", {"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt",
                              QString::fromStdString("hexpass:" + hexOf(password)), "-kdfopt",
                              QString::fromStdString("hexsalt:" + hexOf(salt)), "-kdfopt",
                              QString("iter:%1").arg(iterations), "PBKDF2"});
    EXPECT_TRUE(openssl.waitForFinished(60000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    return openssl.readAllStandardOutput().trimmed().replace(":", "").toLower().toStdString();
}

struct KnownAnswerRow {
    std::string name;
    std::string password;
    std::string salt;
    std::uint64_t iterations;
};

class KnownAnswers : public testing::TestWithParam<KnownAnswerRow> {};

TEST_P(KnownAnswers, DeriveKeyMatchesOpenSslCommandLine) {
    const auto& row = GetParam();
    const auto key = AppLockPasswordHasher::deriveKey(row.password, row.salt, row.iterations);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32u);
    EXPECT_EQ(hexOf(*key), opensslPbkdf2(row.password, row.salt, row.iterations));
}

INSTANTIATE_TEST_SUITE_P(
    AppLock, KnownAnswers,
    testing::Values(KnownAnswerRow{"OneRound", "password", "salt", 1},
                    KnownAnswerRow{"EmptyPassword", "", std::string("\x00\x01\xff\x10", 4), 3},
                    KnownAnswerRow{"Utf8Unnormalised", "pa\xcc\x88ssw\xc3\xb6rd \xe2\x82\xac", std::string(16, '\xfe'), 1000},
                    KnownAnswerRow{"NulInsidePassword", std::string("ab\0cd", 5), "0123456789abcdef", 2},
                    KnownAnswerRow{"StoreCount", "correct horse battery", "sixteen byte slt", 210000}),
    [](const auto& row) { return test::rowName(row); });

TEST(AppLockHasher, ConstantTimeEqualsComparesWholeValues) {
    std::string a(32, 'x');
    std::string lastDiffers = a;
    lastDiffers.back() = 'y';
    std::string firstDiffers = a;
    firstDiffers.front() = 'y';
    EXPECT_TRUE(AppLockPasswordHasher::constantTimeEquals("", ""));
    EXPECT_TRUE(AppLockPasswordHasher::constantTimeEquals(a, a));
    EXPECT_FALSE(AppLockPasswordHasher::constantTimeEquals(a, lastDiffers));
    EXPECT_FALSE(AppLockPasswordHasher::constantTimeEquals(a, firstDiffers));
    EXPECT_FALSE(AppLockPasswordHasher::constantTimeEquals(a, a + "x"));
    EXPECT_FALSE(AppLockPasswordHasher::constantTimeEquals("", "x"));
}

struct PolicyRow {
    std::string name;
    std::string password;
    bool accepted;
};

class PasswordRule : public testing::TestWithParam<PolicyRow> {};

TEST_P(PasswordRule, CountsUserPerceivedCharacters) {
    const auto& row = GetParam();
    const auto refusal = AppLockPolicy::validatePassword(row.password);
    if (row.accepted)
        EXPECT_FALSE(refusal) << *refusal;
    else
        EXPECT_EQ(refusal.value_or(""), "Password must be at least 8 characters.");
}

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    AppLock, PasswordRule,
    testing::Values(PolicyRow{"Empty", "", false}, PolicyRow{"SevenLetters", "abcdefg", false},
                    PolicyRow{"EightLetters", "abcdefgh", true}, PolicyRow{"EightSpaces", "        ", true},
                    PolicyRow{"EightAccented", repeated("\xc3\xa9", 8), true},
                    PolicyRow{"EightCyrillic", repeated("\xd0\x96", 8), true},
                    // e + combining acute: fourteen code points, seven characters
                    PolicyRow{"SevenDecomposed", repeated("e\xcc\x81", 7), false},
                    PolicyRow{"EightDecomposed", repeated("e\xcc\x81", 8), true},
                    // a family joined with ZWJ is one character however many bytes it takes
                    PolicyRow{"SevenEmojiFamilies",
                              repeated("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa6", 7), false}),
    [](const auto& row) { return test::rowName(row); });

// A valid file's document; its salt and key are all 0xFF so their Base64 is full of "/".
Json validDocument() {
    return Json{{"createdAt", "2025-03-01T09:30:00Z"},
                {"iterations", 210000},
                {"keyHash", Base64::encode(std::string(32, '\xff'))},
                {"salt", Base64::encode(std::string(16, '\xff'))},
                {"version", 1}};
}

struct LoadRow {
    std::string name;
    std::function<std::string()> bytes;
    bool loads;
};

std::string withField(const char* key, const Json& value) {
    Json document = validDocument();
    document[key] = value;
    return encodeStoreJson(document);
}

std::string withoutField(const char* key) {
    Json document = validDocument();
    document.erase(key);
    return encodeStoreJson(document);
}

std::string paddedTo(std::size_t size) {
    std::string bytes = encodeStoreJson(validDocument());
    bytes.resize(size, ' ');
    return bytes;
}

class LoadTable : public testing::TestWithParam<LoadRow> {
protected:
    TempDir m_dir;
};

TEST_P(LoadTable, UsableFilesLoadAndOthersAreSetAside) {
    const auto& row = GetParam();
    const std::string bytes = row.bytes();
    const auto file = m_dir.write("app_lock.json", bytes);
    const auto loaded = AppLockStore(file, 210000).load(IsoDate::fromUnixSeconds(1700000000));
    if (row.loads) {
        ASSERT_TRUE(loaded.value);
        EXPECT_EQ(loaded.value->salt, Base64::decodeStrict(Json::parse(bytes)["salt"].get<std::string>()));
        EXPECT_EQ(loaded.value->keyHash.size(), 32u);
        EXPECT_EQ(IsoDate::format(loaded.value->createdAt), "2025-03-01T09:30:00Z");
        return;
    }
    EXPECT_FALSE(loaded.value);
    EXPECT_EQ(loaded.status, StoreFile::LoadStatus::setAside);
    // Never left where the next password would overwrite it.
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(loaded.setAsidePath);
    EXPECT_EQ(loaded.setAsidePath->filename(), "app_lock.json.unreadable-1700000000");
    EXPECT_EQ(test::readFile(*loaded.setAsidePath), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    AppLock, LoadTable,
    testing::Values(
        LoadRow{"Valid", [] { return encodeStoreJson(validDocument()); }, true},
        LoadRow{"SlashesUnescaped", [] { return validDocument().dump(); }, true},
        LoadRow{"ExactlyOneMiB", [] { return paddedTo(1048576); }, true},
        LoadRow{"OneByteOverOneMiB", [] { return paddedTo(1048577); }, false},
        LoadRow{"ExtraKey", [] { return withField("hint", "ignored"); }, true},
        LoadRow{"NoCreatedAt", [] { return withoutField("createdAt"); }, false},
        LoadRow{"NoIterations", [] { return withoutField("iterations"); }, false},
        LoadRow{"NoKeyHash", [] { return withoutField("keyHash"); }, false},
        LoadRow{"NoSalt", [] { return withoutField("salt"); }, false},
        LoadRow{"NoVersion", [] { return withoutField("version"); }, false},
        LoadRow{"VersionTwo", [] { return withField("version", 2); }, false},
        LoadRow{"EmptySalt", [] { return withField("salt", ""); }, false},
        LoadRow{"OneByteSalt", [] { return withField("salt", Base64::encode("s")); }, true},
        LoadRow{"Key31Bytes", [] { return withField("keyHash", Base64::encode(std::string(31, 'k'))); }, false},
        LoadRow{"Key33Bytes", [] { return withField("keyHash", Base64::encode(std::string(33, 'k'))); }, false},
        LoadRow{"IterationsZero", [] { return withField("iterations", 0); }, false},
        LoadRow{"IterationsOne", [] { return withField("iterations", 1); }, true},
        LoadRow{"IterationsLargest32Bit", [] { return withField("iterations", 4294967295LL); }, true},
        LoadRow{"IterationsPast32Bits", [] { return withField("iterations", 4294967296LL); }, false},
        LoadRow{"IterationsAsText", [] { return withField("iterations", "210000"); }, false},
        LoadRow{"FractionalSeconds", [] { return withField("createdAt", "2025-03-01T09:30:00.5Z"); }, false},
        LoadRow{"DateWithoutZone", [] { return withField("createdAt", "2025-03-01T09:30:00"); }, false},
        LoadRow{"Base64WithoutPadding", [] { return withField("salt", "//////////////////////"); }, false},
        LoadRow{"Base64WithNewline", [] { return withField("salt", "/////////////\n/////////w=="); }, false},
        LoadRow{"Base64UrlAlphabet", [] { return withField("salt", "_____________________w=="); }, false},
        LoadRow{"NotJson", [] { return std::string("app lock"); }, false},
        LoadRow{"JsonArray", [] { return std::string("[]"); }, false}),
    [](const auto& row) { return test::rowName(row); });

class StoreFileTest : public testing::Test {
protected:
    std::filesystem::path file() const { return m_dir.path() / "app_lock.json"; }
    TempDir m_dir;
};

TEST_F(StoreFileTest, NoFileLoadsNothingAndTouchesNothing) {
    const auto loaded = AppLockStore(file(), 210000).load();
    EXPECT_EQ(loaded.status, StoreFile::LoadStatus::missing);
    EXPECT_FALSE(loaded.value);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));
}

TEST_F(StoreFileTest, SetPasswordWritesAPrivateFileThatLoadsAndVerifies) {
    // Nothing the umask leaves open may show in the file's mode.
    const mode_t oldMask = ::umask(0);
    const auto created = AppLockStore(file(), 1000).setPassword("correct horse", IsoDate::fromUnixSeconds(1700000000) +
                                                                                     std::chrono::milliseconds(700));
    ::umask(oldMask);
    ASSERT_TRUE(created);
    EXPECT_EQ(test::modeOf(file()), 0600u);
    EXPECT_EQ(created->version, 1);
    EXPECT_EQ(created->salt.size(), 16u);
    EXPECT_EQ(created->iterations, 1000);

    const auto loaded = AppLockStore(file(), 1000).load();
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(*loaded.value, *created);
    EXPECT_EQ(IsoDate::format(loaded.value->createdAt), "2023-11-14T22:13:20Z");
    EXPECT_TRUE(AppLockPasswordHasher::verifies(*loaded.value, "correct horse"));
    EXPECT_FALSE(AppLockPasswordHasher::verifies(*loaded.value, "correct horse "));
    EXPECT_FALSE(AppLockPasswordHasher::verifies(*loaded.value, ""));

    const Json document = Json::parse(test::readFile(file()));
    EXPECT_EQ(document.size(), 5u);
    EXPECT_EQ(document["salt"].get<std::string>().size(), 24u);
    EXPECT_EQ(document["keyHash"].get<std::string>().size(), 44u);
}

TEST_F(StoreFileTest, SlashesInBase64AreWrittenEscapedAndReadBack) {
    AppLockCredential credential;
    credential.salt = std::string(16, '\xff');
    credential.iterations = 7;
    credential.keyHash = std::string(32, '\xff');
    credential.createdAt = IsoDate::fromUnixSeconds(1700000000);
    const std::string bytes = credential.encode();
    EXPECT_NE(bytes.find("\\/\\/\\/"), std::string::npos) << bytes;
    m_dir.write("app_lock.json", bytes);
    const auto loaded = AppLockStore(file(), 210000).load();
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(*loaded.value, credential);
}

TEST_F(StoreFileTest, TheSamePasswordTwiceGivesTwoSaltsThatBothVerify) {
    const AppLockStore store(file(), 1000);
    const auto first = store.setPassword("same password");
    const auto second = store.setPassword("same password");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->salt, second->salt);
    EXPECT_NE(first->keyHash, second->keyHash);
    EXPECT_TRUE(AppLockPasswordHasher::verifies(*first, "same password"));
    EXPECT_TRUE(AppLockPasswordHasher::verifies(*second, "same password"));
}

TEST_F(StoreFileTest, AnOlderIterationCountKeepsVerifyingWhileNewOnesTakeTheStoreCount) {
    ASSERT_TRUE(AppLockStore(file(), 100000).setPassword("older password"));
    const AppLockStore current(file(), AppLockStore::defaultIterations);
    const auto older = current.load().value;
    ASSERT_TRUE(older);
    EXPECT_EQ(older->iterations, 100000);
    EXPECT_TRUE(AppLockPasswordHasher::verifies(*older, "older password"));

    const auto renewed = current.setPassword("newer password");
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->iterations, 210000);
    EXPECT_EQ(current.load().value, renewed);
}

TEST_F(StoreFileTest, AFailedWriteKeepsTheOldFileLoadable) {
    const AppLockStore store(file(), 1000);
    const auto original = store.setPassword("first password");
    ASSERT_TRUE(original);

    // The file-size limit makes the write fail part-way even for root.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const auto failed = store.setPassword("second password");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(failed);
    const auto loaded = store.load();
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(*loaded.value, *original);
    EXPECT_TRUE(AppLockPasswordHasher::verifies(*loaded.value, "first password"));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

} // namespace
} // namespace kelvra
