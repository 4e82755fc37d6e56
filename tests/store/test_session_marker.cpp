// shut.dat when several copies of the program work in one settings
// directory: each copy is a child process (session_child), this process
// being one more copy where a test needs it.
#include "session_marker.h"
#include "settings_files.h"
#include "store_fixture.h"

#include <QProcess>

#include <memory>

using namespace qb::store;

namespace {

// One running copy of the program.
class Copy {
public:
    explicit Copy(const QString &settingsDir)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(QB_SESSION_CHILD), {settingsDir});
        Begun = ReadLine();
    }
    ~Copy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // "ended 1" when the clean marker was written.
    QString End()
    {
        process_.write("end\n");
        const QString line = ReadLine();
        process_.waitForFinished(10000);
        return line;
    }
    // Ends as a crash does: killed, its session never ended.
    void Crash()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }

    QString Begun; // "begun CLOSED OTHERS"

private:
    QString ReadLine()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(20000))
                return QString();
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
};

class SessionMarkerTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        dir = MakeDir("db");
        Settings().SettingsDir = dir;
    }
    void TearDown() override
    {
        if (SessionHeld())
            EndSession();
    }

    QByteArray Shut() const { return ReadBytes(dir + "/shut.dat"); }

    QString dir;
};

TEST_F(SessionMarkerTest, ACopyStillRunningIsNoCrashAndOnlyTheLastToCloseWritesTheCleanMarker)
{
    Copy first(dir);
    EXPECT_EQ(first.Begun, "begun 1 0");
    EXPECT_EQ(Shut(), "#10*\r\n");
    // A second copy sees the first running: no crash to report.
    Copy second(dir);
    EXPECT_EQ(second.Begun, "begun 1 1");
    // The first leaves while the second runs: the running marker stays.
    EXPECT_EQ(first.End(), "ended 0");
    EXPECT_EQ(Shut(), "#10*\r\n");

    // This process as a third copy, started and closed while the second runs.
    TSessionStart start = BeginSession();
    EXPECT_TRUE(start.PreviousClosed);
    EXPECT_TRUE(start.OthersRunning);
    EXPECT_FALSE(EndSession());

    // The last copy to close writes the clean marker; the next start is clean and alone.
    EXPECT_EQ(second.End(), "ended 1");
    EXPECT_EQ(Shut(), "@a$)\r\n");
    start = BeginSession();
    EXPECT_TRUE(start.PreviousClosed);
    EXPECT_FALSE(start.OthersRunning);
    EXPECT_TRUE(EndSession());
}

TEST_F(SessionMarkerTest, ACopyThatDiedIsReportedOnceWhateverTheOthersDid)
{
    enum Order { CleanThenCrash, CrashThenClean, CrashWhileAnotherRuns, CrashAlone };
    for (Order order : {CleanThenCrash, CrashThenClean, CrashWhileAnotherRuns, CrashAlone}) {
        SCOPED_TRACE(order);
        QFile::remove(dir + "/shut.dat");
        auto first = std::make_unique<Copy>(dir);
        auto second = order == CrashAlone ? nullptr : std::make_unique<Copy>(dir);
        bool othersRunning = false;
        switch (order) {
        case CleanThenCrash: // the first closes normally, the second dies later
            EXPECT_EQ(first->End(), "ended 0");
            second->Crash();
            break;
        case CrashThenClean: // one dies, the last one closes normally
            second->Crash();
            EXPECT_EQ(first->End(), "ended 0");
            break;
        case CrashWhileAnotherRuns:
            second->Crash();
            othersRunning = true;
            break;
        case CrashAlone:
            first->Crash();
            break;
        }
        TSessionStart start = BeginSession();
        EXPECT_FALSE(start.PreviousClosed);
        EXPECT_EQ(start.OthersRunning, othersRunning);
        if (order == CrashWhileAnotherRuns) {
            EXPECT_EQ(first->End(), "ended 0");
        }
        // Reported once: the next start after this one is clean.
        EXPECT_TRUE(EndSession());
        start = BeginSession();
        EXPECT_TRUE(start.PreviousClosed);
        EXPECT_TRUE(EndSession());
    }
}

TEST_F(SessionMarkerTest, WithoutALockFileThePlainMarkerRulesApply)
{
    // A settings directory where no lock file can be made: shut.dat alone decides.
    const QString locked = MakeDir("readonly");
    WriteBytes(locked + "/shut.dat", "#10*\r\n");
    ASSERT_TRUE(QDir().mkdir(locked + "/shut.lck")); // a directory cannot be opened for writing
    Settings().SettingsDir = locked;
    EXPECT_FALSE(BeginSession().PreviousClosed);
    EXPECT_FALSE(SessionHeld());
    EXPECT_TRUE(EndSession());
    EXPECT_EQ(ReadBytes(locked + "/shut.dat"), "@a$)\r\n");
}

} // namespace
