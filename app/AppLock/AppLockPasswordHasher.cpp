#include "AppLock/AppLockPasswordHasher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <array>
#include <memory>

namespace kelvra::AppLockPasswordHasher {

namespace {

struct KdfContextDeleter final {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// Fetched once: a lookup in the provider tables on every unlock would be wasted work.
EVP_KDF* pbkdf2() {
    static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_PBKDF2, nullptr);
    return kdf;
}

} // namespace

std::optional<std::string> deriveKey(std::string_view password, std::string_view salt, std::uint64_t iterations) {
    if (!pbkdf2())
        return std::nullopt;
    const std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(pbkdf2()));
    if (!context)
        return std::nullopt;
    // OpenSSL reads an empty buffer through its pointer: never hand it a null one.
    static char empty = 0;
    char digest[] = "SHA256";
    // PKCS#5 mode: the stored salt and count are taken as they are, without SP 800-132's floors.
    int pkcs5 = 1;
    const std::array<OSSL_PARAM, 6> params{
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD,
                                          password.empty() ? &empty : const_cast<char*>(password.data()),
                                          password.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.empty() ? &empty : const_cast<char*>(salt.data()),
                                          salt.size()),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
        OSSL_PARAM_construct_end()};
    std::string key(AppLockCredential::keyLength, '\0');
    if (EVP_KDF_derive(context.get(), reinterpret_cast<unsigned char*>(key.data()), key.size(), params.data()) != 1)
        return std::nullopt;
    return key;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // OpenSSL's comparison is written so that no compiler turns it into an early exit.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool verifies(const AppLockCredential& credential, std::string_view password) {
    if (credential.iterations < 1)
        return false;
    const auto derived = deriveKey(password, credential.salt, std::uint64_t(credential.iterations));
    return derived && constantTimeEquals(*derived, credential.keyHash);
}

} // namespace kelvra::AppLockPasswordHasher
