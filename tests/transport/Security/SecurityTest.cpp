#include "Security/Security.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace {

TEST(Security, Base64RoundTripsAndRefusesWhatIsNotBase64)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {{"\xFB\xFF\x00\xFE", 4}, "+/8A/g=="}};
    for (const auto& [bytes, text] : cases)
    {
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(base64_decode(text), bytes);
    }
    for (const char* pText : {"YWJ", "YWJjY", "YW J", "Y===", "===="})
        EXPECT_EQ(base64_decode(pText), std::nullopt) << pText;
}

// The expected texts come from other implementations of the same algorithms.
TEST(Security, MatchesKnownAnswers)
{
    std::string text;
    ASSERT_EQ(sha256_hex_concat("a", "bc", text), 0);
    EXPECT_EQ(text, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    ASSERT_EQ(password_stretch("e1", "random", text), 0);
    EXPECT_EQ(text, "94BF2E423937B2AD44FAF1AA5FDBC92B90F32C5029CB0F5F6FF0DF458D8B2958");
    ASSERT_EQ(aes128_cbc_encrypt("0123456789abcdef", "0123456789abcdef", "secret", text), 0);
    EXPECT_EQ(text, "MI7tW+ZiM630s7engBaaTg==");
    EXPECT_EQ(aes128_cbc_encrypt("short", "short", "secret", text), kSecurityBadInput);
}

TEST(Security, RandomTextsLeaveTheApplicationsGeneratorAlone)
{
    std::srand(1);
    const int nFirstDraw = std::rand();

    std::string texts[2];
    for (std::string& text : texts)
    {
        std::srand(1);
        ASSERT_EQ(random_alnum_string(32, text), 0);
        EXPECT_THAT(text, testing::MatchesRegex("[0-9A-Za-z]{32}"));
        EXPECT_EQ(std::rand(), nFirstDraw);
    }
    EXPECT_NE(texts[0], texts[1]);
}

}  // namespace
