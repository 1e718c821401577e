/*
 * Writes small INI files into a temporary folder and checks what GetProfileString returns and puts
 * into the buffer, both for single values and for name lists.
 */
#include "common/Utilities.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace std::string_literals;

TEST(Profile, FindsAValueOrKeepsTheDefault)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[GIGE]\nKeyMax=9\nKey = 500\n", "500"},
        {"[GIGE] remark\r\nKey==5 ;x\r\n", "5 ;x"},
        {"[GIGE]\nKey=123456789", "1234567"},
        {"[GIGE]\nKey=\n", ""},
        {"[GIGE]\nKey= ", "default"},
        {"[GIGE]\nKey 5=6\n", "default"},
        {"Key=1\n[GIGE]\n[Next]\nKey=2\n", "default"},
        {"[GIGE2]\nKey=1\n [GIGE]\nKey=2\n[gige]\nKey=3\n", "default"},
    };
    const TempFolder folder;
    for (const auto& [pContent, pExpected] : cases)
    {
        // Seven characters and the terminator fit, so 123456789 comes back as 1234567 and the
        // fallback default! as default.
        char value[8];
        const auto nLength =
            GetProfileString("GIGE", "Key", "default!", value, sizeof value, folder.Write("a.ini", pContent).c_str());
        EXPECT_STREQ(value, pExpected) << pContent;
        EXPECT_EQ(nLength, static_cast<int64_t>(std::strlen(pExpected)));
    }
}

TEST(Profile, ListsSectionsAndKeysWithinTheBuffer)
{
    const TempFolder folder;
    const std::string path = folder.Write("a.ini", "[One]\nab = 1\ncd=2\n[Two]\n");
    const auto list = [&](const char* pSection, size_t nSize) {
        std::string names(nSize, '?');
        const auto nLength = GetProfileString(pSection, "", "", names.data(), nSize, path.c_str());
        // Two more characters than the returned length take in the closing pair of zeros; with 8
        // bytes the length is 6 and Two is cut to Tw.
        return names.substr(0, nLength + 2);
    };
    EXPECT_EQ(list("", 32), "One\0Two\0\0"s);
    EXPECT_EQ(list("", 8), "One\0Tw\0\0"s);
    EXPECT_EQ(list("One", 32), "ab\0cd\0\0"s);
}
