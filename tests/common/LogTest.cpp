/*
 * Checks the log from its settings to the files it leaves. The log is one module for the whole
 * process, so the fixture sets it up before each test and stops it afterwards. Lines are written
 * to a temporary folder, and most checks stop the log first and then read the files. Others cover
 * the change of files at the size limit, repeated starts, and a stop that meets a failing disk or
 * a running callback.
 */
#include "common/Log.h"

#include "common/Event.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <fstream>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::EndsWith;
using testing::MatchesRegex;

namespace {

constexpr size_t kFileLimit = 10 << 20;

class Log : public testing::Test
{
protected:
    Log()
    {
        ZQ_LogSetPath(m_folder.Path().c_str(), "Test");
        ZQ_LogSetModuleName("tag");
        ZQ_LogSetMode(0);
        ZQ_LogSetFileSize(kFileLimit >> 20);
    }
    // The path cannot be set while the log runs, so a test that left it running would spoil the
    // set-up of the next.
    ~Log() override { ZQ_LogDeInit(); }

    // Stops the log first, so that queued lines are in the file. Reading takes off the \n but
    // leaves the \r, which the expectations therefore contain.
    std::vector<std::string> StopAndRead(const char* pName = "Test_00.log")
    {
        ZQ_LogDeInit();
        std::vector<std::string> lines;
        std::ifstream file(m_folder / pName);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    /// The next line brings it to the limit.
    void WriteAlmostFullFile() { fs::resize_file(m_folder.Write("Test_00.log", "newer"), kFileLimit - 1); }

    TempFolder m_folder;
};

}  // namespace

TEST_F(Log, LinesHaveTheirHeaderAndAreCutAt1023Bytes)
{
    ASSERT_EQ(ZQ_LogInit(), 0);
    ZQ_LogWrite(kLogError, "a/b/File.cpp", 7, "CReader::Open", "M(1)", "x=%d", 5);
    ZQ_LogWriteEx(kLogInfo, "File.cpp", 7, nullptr, nullptr, -3, "%s", std::string(2000, 'y').c_str());

    const auto lines = StopAndRead();
    ASSERT_EQ(lines.size(), 2u);
    // The path before the file name and the class before the method are dropped. The last dot
    // matches the \r.
    EXPECT_THAT(lines[0],
                MatchesRegex(R"(Error   [0-9-]{10} [0-9:]{12}  DevID:M\(1\)  Source-Line:tag\(File.cpp-L0007\))"
                             R"(  ProcessName:CommonTest\([0-9]+\)     Description:\[Open\]x=5.)"));
    EXPECT_THAT(lines[1], MatchesRegex(R"(Info    .*\([0-9]+\|-3\)     Description:\[\]y+)"
                                       "\r"));
    // The one added is the \n that reading took off, so the limit covers the header and the line
    // end, and only the text is cut.
    EXPECT_EQ(lines[1].size() + 1, 1023u);
}

TEST_F(Log, AFilteredLineEvaluatesNothing)
{
    // Counts how often arguments are evaluated. Neither the line before the start nor the filtered
    // one may do so, hence the 1 in the line written.
    int nEvaluated = 0;
    ZQ_LOG_ERROR("", "before the start %d", ++nEvaluated);
    ASSERT_EQ(ZQ_LogInit(), 0);
    ZQ_LOG_DEBUG("", "filtered %d", ++nEvaluated);
    ZQ_LogSetLevel(kLogDebug);
    ZQ_LOG_DEBUG("", "written %d", ++nEvaluated);
    EXPECT_THAT(StopAndRead(), ElementsAre(EndsWith("written 1\r")));
}

TEST_F(Log, ABurstFromSeveralThreadsArrivesWhole)
{
    ASSERT_EQ(ZQ_LogInit(), 0);
    {
        // Lives in a block of its own, so that all threads are joined before the log is stopped.
        std::vector<std::jthread> threads;
        for (const char letter : {'a', 'b', 'c', 'd'})
        {
            threads.emplace_back([text = std::string(200, letter)] {
                for (int i = 0; i < 256; ++i)
                    ZQ_LOG_AS(kLogInfo, "Burst", "", "%s", text.c_str());
            });
        }
    }
    const auto lines = StopAndRead();
    EXPECT_EQ(lines.size(), 1024u);
    // Takes the letter before the \r and expects 200 of it, so a line mixed from two threads would
    // fail.
    for (const std::string& line : lines)
        ASSERT_THAT(line, EndsWith("[Burst]" + std::string(200, line.end()[-2]) + "\r"));
}

TEST_F(Log, RotationKeepsFileZeroTheNewest)
{
    WriteAlmostFullFile();
    m_folder.Write("Test_01.log", "older");
    m_folder.Write("Test_02.log", "oldest");
    // Three files are 00 to 02, so the change drops "oldest" and creates no 03.
    ZQ_LogSetFileNum(3);
    ASSERT_EQ(ZQ_LogInit(), 0);
    ZQ_LogWriteRaw("fills");
    ZQ_LogWriteRaw("newest");

    EXPECT_THAT(StopAndRead(), ElementsAre("newest"));
    EXPECT_TRUE(m_folder.Read("Test_01.log").ends_with("fills"));
    EXPECT_EQ(m_folder.Read("Test_02.log"), "older");
    EXPECT_FALSE(fs::exists(m_folder / "Test_03.log"));
}

TEST_F(Log, AFailedRotationWritesEachLineOnce)
{
    WriteAlmostFullFile();
    // A folder with something in it cannot be replaced by a renamed file, so the rotation fails.
    fs::create_directories(m_folder / "Test_01.log/in the way");
    ZQ_LogSetFileNum(2);
    ASSERT_EQ(ZQ_LogInit(), 0);
    ZQ_LogWriteRaw("one");
    ZQ_LogWriteRaw("two");
    ZQ_LogDeInit();
    // Both lines follow the old content, past the limit, and neither is lost or repeated.
    EXPECT_EQ(m_folder.Read("Test_00.log").substr(kFileLimit - 1, 100), "onetwo");
}

TEST_F(Log, AStopReturnsWhenNoFileCanBeOpened)
{
    WriteAlmostFullFile();
    ASSERT_EQ(ZQ_LogInit(), 0);
    fs::remove_all(m_folder.Path());
    // With a file in the folder's place, the next log file cannot be created, and the second line
    // has nowhere to go.
    std::ofstream(m_folder.Path()) << "a file where the folder was";
    ZQ_LogWriteRaw("fills");
    ZQ_LogWriteRaw("stays queued");
    EXPECT_EQ(ZQ_LogDeInit(), 0);
}

TEST_F(Log, StartsAreCountedAndSettingsChecked)
{
    EXPECT_EQ(ZQ_LogSetFileSize(5), kLogBadArgument);
    EXPECT_EQ(ZQ_LogSetFileNum(11), kLogBadArgument);
    ASSERT_EQ(ZQ_LogInit(), 0);
    ASSERT_EQ(ZQ_LogInit(), 0);
    EXPECT_EQ(ZQ_LogSetPath("elsewhere", "Other"), kLogAlreadyStarted);
    // Two starts need two stops: this one leaves the log running, and StopAndRead makes the
    // second.
    ZQ_LogDeInit();
    ZQ_LogWriteRaw("still running");
    EXPECT_THAT(StopAndRead(), ElementsAre("still running"));

    // The long name is accepted here and refused only by the start.
    ASSERT_EQ(ZQ_LogSetPath(m_folder.Path().c_str(), std::string(121, 'n').c_str()), 0);
    ZQ_LogSetMode(0);
    EXPECT_EQ(ZQ_LogInit(), kLogNameTooLong);
}

TEST_F(Log, AChangedConfigFileCallsBackAndAStopOutlastsTheCallback)
{
    const std::string path = m_folder.Write("log.ini", "[Level]\nLogLevel=2\nOwnLevel=5\n");
    CEvent called;
    const auto callback = [](int32_t nLevel, const char*, void* pCalled) {
        EXPECT_EQ(nLevel, 5);
        EXPECT_TRUE(logging::Passes(kLogDebug));
        // Must come before the wait below, since the test goes on to the stop only after this
        // signal.
        static_cast<CEvent*>(pCalled)->Set();
        // Not even a fatal line passes once the stop has begun, so this keeps the callback busy
        // until then. The write after it would block for ever if the stop held the lock while
        // waiting.
        EXPECT_TRUE(Eventually([] { return !logging::Passes(kLogFatal); }));
        ZQ_LogWriteRaw("takes the module's lock during the stop");
    };
    ASSERT_EQ(ZQ_LogRegisterLevelCallBack(callback, "OwnLevel", &called), 0);
    ASSERT_EQ(ZQ_LogSetConfigFile(path.c_str()), 0);
    ASSERT_EQ(ZQ_LogInit(), 0);
    EXPECT_FALSE(logging::Passes(kLogWarning));

    // The text stays the same; the new time alone makes the log read the file again.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::minutes(1));
    EXPECT_TRUE(called.Wait(20'000));
    ZQ_LogDeInit();
}
