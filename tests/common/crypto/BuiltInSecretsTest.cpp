/*
 * Checks the secrets built into the program and the overrides that may replace them. An override
 * is tested for shape when it is set, and from then on BuiltInSecret returns it until it is
 * cleared. Overrides are state shared by the whole process, so tests that set one also clear it.
 * Secrets held by the encryption library accept none, whatever their value.
 */
#include "common/crypto/BuiltInSecrets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

using crypto::Secret;

// Accepts ASCII from the space to the tilde, so control characters and bytes above 0x7E fail; an
// empty string passes, and emptiness has to be checked separately.
bool Printable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

TEST(BuiltInSecrets, BuiltInValuesHaveTheShapeTheCiphersNeed) {
    EXPECT_FALSE(crypto::BuiltInSecret(Secret::TextKey).empty());
    EXPECT_FALSE(crypto::BuiltInSecret(Secret::DatabasePassword).empty());
    // The sizes here are the ones the refusal test below breaks, for example 11 characters for a
    // marker of 12.
    EXPECT_EQ(crypto::BuiltInSecret(Secret::FileKeyMaterial).size(), 77u);
    EXPECT_EQ(crypto::BuiltInSecret(Secret::FileMarker).size(), 12u);
    EXPECT_EQ(crypto::BuiltInSecret(Secret::LibraryMarkerText).size(), 4u);
    EXPECT_EQ(crypto::BuiltInSecret(Secret::LibraryKey).size(), 8u);
    const std::string des = crypto::BuiltInSecret(Secret::DesKey);
    EXPECT_EQ(des.size(), 12u);
    // The character is taken as unsigned because isalnum is undefined for negative values other
    // than EOF.
    EXPECT_TRUE(std::all_of(des.begin(), des.end(), [](unsigned char c) { return std::isalnum(c) != 0; }));
    std::set<std::string_view> names;
    for (Secret secret : crypto::kAllSecrets) {
        EXPECT_TRUE(Printable(crypto::BuiltInSecret(secret))) << crypto::SecretSettingName(secret);
        // Every value is accepted back as an override of itself, but for those of the library.
        EXPECT_EQ(crypto::SetSecretOverride(secret, crypto::BuiltInSecret(secret)),
                  !crypto::IsHeldByEncryptLibrary(secret));
        // Without this the override would stay in force for later tests, even though it equals the
        // built-in value.
        crypto::ClearSecretOverride(secret);
        names.insert(crypto::SecretSettingName(secret));
    }
    // Equal names would collapse into one entry of the set, so matching sizes prove that no two
    // secrets share a setting name.
    EXPECT_EQ(names.size(), std::size(crypto::kAllSecrets));
}

TEST(BuiltInSecrets, OverrideReplacesTheValueUntilCleared) {
    // Read before the override is set, because afterwards the same call returns the override.
    const std::string builtIn = crypto::BuiltInSecret(Secret::TextKey);
    ASSERT_TRUE(crypto::SetSecretOverride(Secret::TextKey, "site key"));
    EXPECT_EQ(crypto::BuiltInSecret(Secret::TextKey), "site key");
    crypto::ClearSecretOverride(Secret::TextKey);
    EXPECT_EQ(crypto::BuiltInSecret(Secret::TextKey), builtIn);
}

// libBrelCrypt.so links its own copy of its marker text and key: a setting of a program would change the
// program's idea of them but never the library's, so such overrides are refused.
TEST(BuiltInSecrets, OverridesOfTheLibrarysOwnSecretsAreRefused) {
    // Both values have the length their secret requires, 4 and 8 characters, so a refusal cannot
    // be blamed on the shape.
    for (const auto& [secret, value] :
         {std::pair{Secret::LibraryMarkerText, "zzzz"}, std::pair{Secret::LibraryKey, "ABCDEFGH"}}) {
        const std::string before = crypto::BuiltInSecret(secret);
        EXPECT_FALSE(crypto::SetSecretOverride(secret, value));
        EXPECT_EQ(crypto::BuiltInSecret(secret), before);
    }
    // An ordinary secret must not be reported as the library's, or the test for refusal would also
    // hold if everything were refused.
    EXPECT_FALSE(crypto::IsHeldByEncryptLibrary(Secret::TextKey));
}

// The rows miss the shape in different ways: empty, too short, too long, or holding a character
// that is not allowed. "thirteen-byte" is 13 bytes long, "a|b" fails through its bar, and
// "abc-def-ghij" has the right 12 characters but two of them are hyphens.
TEST(BuiltInSecrets, OverridesOfTheWrongShapeAreRefused) {
    const struct {
        Secret secret;
        const char* value;
    } rows[] = {
        {Secret::TextKey, ""},
        {Secret::DatabasePassword, ""},
        {Secret::DatabasePassword, "thirteen-byte"},
        {Secret::DatabasePassword, "a|b"},
        {Secret::FileKeyMaterial, "short"},
        {Secret::FileMarker, "eleven-char"},
        {Secret::LibraryMarkerText, "abcde"},
        {Secret::LibraryKey, "1234567"},
        {Secret::DesKey, "abc-def-ghij"},
    };
    for (const auto& row : rows) {
        // The value is compared before and after, since a refused override must not leave a
        // partial or empty value behind.
        const std::string before = crypto::BuiltInSecret(row.secret);
        EXPECT_FALSE(crypto::SetSecretOverride(row.secret, row.value)) << row.value;
        EXPECT_EQ(crypto::BuiltInSecret(row.secret), before);
    }
}

} // namespace
