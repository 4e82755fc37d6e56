/*
 * Tests the session helpers around a run of the program: the window placement record kept in
 * wnd.dat, with its decoding, its fitting to the screen and its right-page width rule; the
 * shut.dat check for an unclean previous shutdown; the staged savers run at closing; the open-file
 * limit; and the lookup of help pages. Tests that touch files use SettingsDirTest. It points the
 * global Settings at a fresh temporary directory and resets them afterwards, so no test sees
 * another's paths.
 */
#include "help_pages.h"
#include "session.h"
#include "window_placement.h"

#include "settings.h"
#include "template_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
// after the Qt containers it uses
#include "scripted_messages.h"

#include <sys/resource.h>

using namespace qb;
using store::Settings;

namespace {

// Passes the five fields in the order top, left, width, height, right page width, the same order
// the TWindowPlacement brace initialisers below use.
QByteArray Placement(qint32 top, qint32 left, qint32 width, qint32 height, qint32 right)
{
    return app::EncodeWindowPlacement({top, left, width, height, right});
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on after
    // a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class SettingsDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // The global settings are reset first so values from earlier tests don't leak in. Every
        // directory then points into the temporary tree, with the settings, database and shared
        // data all in DATA.
        Settings() = store::TSettings();
        dir = tmp_.path();
        Settings().ProgramDir = Settings().HomeDir = dir;
        Settings().SettingsDir = Settings().DatabaseDir = Settings().SharedDataDir = dir + "/DATA";
        ASSERT_TRUE(QDir().mkpath(dir + "/DATA"));
    }
    // Resetting again keeps later tests from seeing paths into the temporary directory, which tmp_
    // removes when the fixture is destroyed.
    void TearDown() override { Settings() = store::TSettings(); }

    QString dir;

private:
    QTemporaryDir tmp_;
};

} // namespace

TEST(WindowPlacement, BytesAndTheValuesThatAreIgnored)
{
    // The 20-byte encoding is compared byte for byte and then decoded back, which pins the
    // record's layout.
    const QByteArray bytes = Placement(1, -8, 800, 600, 300);
    EXPECT_EQ(bytes.toHex(), "01000000f8ffffff2003000058020000" "2c010000");
    EXPECT_EQ(app::DecodeWindowPlacement(bytes), (app::TWindowPlacement{1, -8, 800, 600, 300}));

    // Negative top and left are accepted. A zero width, a negative height, a zero right page
    // width, a record one byte short of 20, and an empty record all decode to nothing.
    struct Case {
        QByteArray bytes;
        bool usable;
    } cases[] = {
        {Placement(-5, -5, 1, 1, 1), true}, // off-screen corners are the window manager's business
        {Placement(0, 0, 0, 600, 300), false},
        {Placement(0, 0, 800, -1, 300), false},
        {Placement(0, 0, 800, 600, 0), false},
        {Placement(0, 0, 800, 600, 300).left(19), false},
        {QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::DecodeWindowPlacement(c.bytes).has_value(), c.usable) << c.bytes.toHex().constData();
}

TEST(WindowPlacement, RightPageWidthFromTheSavedOne)
{
    // A positive saved width below 230 is raised to 230, so 100 and 229 both give 230, while 500
    // is kept. Nothing is applied when the saved width equals the current 430, or when the saved
    // width is zero or negative.
    struct Case {
        qint32 saved;
        int current;
        std::optional<int> applied;
    } cases[] = {
        {100, 430, 230}, {229, 430, 230}, {230, 430, 230}, {500, 430, 500},
        {430, 430, std::nullopt}, {0, 430, std::nullopt}, {-20, 430, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::RightPageWidthToApply(c.saved, c.current), c.applied) << c.saved;
}

TEST_F(SettingsDirTest, WndDatIsWrittenAndReadInTheSettingsDirectory)
{
    // Before any save the directory has no wnd.dat, so loading gives nothing.
    EXPECT_FALSE(app::LoadWindowPlacement(dir + "/DATA").has_value());
    ASSERT_TRUE(app::SaveWindowPlacement(dir + "/DATA", {10, 20, 640, 480, 250}));
    // 20 bytes is the same five-field encoding checked in the first test.
    EXPECT_EQ(ReadAll(dir + "/DATA/wnd.dat").size(), 20);
    EXPECT_EQ(app::LoadWindowPlacement(dir + "/DATA"), (app::TWindowPlacement{10, 20, 640, 480, 250}));
    // A file that cannot be written is skipped quietly.
    EXPECT_FALSE(app::SaveWindowPlacement(dir + "/missing", {10, 20, 640, 480, 250}));
}

TEST_F(SettingsDirTest, UncleanShutdownIsReportedOnceAndTheRunningMarkerWritten)
{
    // Each round removes shut.dat and rewrites it when the case has content. Only a missing file
    // and the two exact contents listed first pass without a warning. The marker the check itself
    // writes is reported, and so are an empty file and a file with a line before the content.
    struct Case {
        const char *shut; // nullptr: no shut.dat
        bool warned;
    } cases[] = {
        {nullptr, false}, {"@a$)\r\n", false}, {"@a$)", false}, {"#10*\r\n", true}, {"", true}, {"garbage\n@a$)\n", true},
    };
    const QString shut = dir + "/DATA/shut.dat";
    for (const Case &c : cases) {
        QFile::remove(shut);
        if (c.shut)
            WriteAll(shut, c.shut);
        ScriptedMessages messages;
        int beeps = 0;
        // The beep callback is counted: a warning beeps once, and a clean start doesn't beep.
        EXPECT_EQ(app::CheckPreviousShutdown(messages, [&] { ++beeps; }), c.warned) << c.shut;
        EXPECT_EQ(beeps, c.warned ? 1 : 0);
        if (c.warned) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].Kind, store::MessageKind::Warning);
            EXPECT_EQ(messages.shown[0].HelpTopic, 123);
            EXPECT_FALSE(messages.shown[0].Question);
            EXPECT_EQ(messages.shown[0].Text,
                      "Tellarion Quillbook was not Closed normally!\rIt is STRONGLY recommended that you Restore "
                      "the last used database from your backup. For more information click on Help.");
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        // Whatever was found, shut.dat ends up holding this marker, which the case list shows is
        // itself reported when it is found.
        EXPECT_EQ(ReadAll(shut), "#10*\r\n");
    }
}

TEST_F(SettingsDirTest, ClosingWritesInItsOrder)
{
    // HomeDir is moved to its own subdirectory so the options file written there can be told apart
    // from the one in the program directory.
    Settings().HomeDir = dir + "/home";
    ASSERT_TRUE(QDir().mkpath(Settings().HomeDir));
    const QString wnd = dir + "/DATA/wnd.dat";
    const QString dbOptions = dir + "/DATA/options.dat";
    QStringList seen;
    app::TStateSavers savers;
    // Each writer notes which files exist when it runs.
    auto note = [&](const QString &who) {
        // who is captured by value because note's parameter ends with the call. seen and the two
        // paths are captured by reference and live until the end of the test.
        return [&, who] {
            seen << who + (QFileInfo::exists(wnd) ? " wnd" : "") + (QFileInfo::exists(dbOptions) ? " options" : "");
        };
    };
    savers.Add(app::SaveStage::Definitions, note("reports"));
    savers.Add(app::SaveStage::View, note("sort"));
    savers.Add(app::SaveStage::View, note("header"));
    savers.Add(app::SaveStage::View, note("filters"));
    // A template list as the run left it is written with the options.
    store::LabelTemplates().Append({"Books", "tml1.lab"});
    app::WriteClosingState(savers, app::TWindowPlacement{1, 2, 500, 400, 240});
    // The expected order traces the closing sequence: wnd.dat is written first, then the View
    // savers run in the order they were added, then the options file is written, and then the
    // Definitions saver runs.
    EXPECT_EQ(seen, QStringList({"sort wnd", "header wnd", "filters wnd", "reports wnd options"}));
    store::TTemplateList labels;
    ASSERT_TRUE(labels.LoadList(dir + "/DATA/labels.tml"));
    EXPECT_EQ(labels.Names(), QStringList{"Books"});
    // The global label list is cleared so later tests start from an empty list.
    store::LabelTemplates().Clear();
    // Options are written to the program directory and to the home directory as well as to DATA.
    EXPECT_TRUE(QFileInfo::exists(dir + "/options.dat"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/home/options.dat"));
    EXPECT_EQ(app::LoadWindowPlacement(dir + "/DATA")->RightPageWidth, 240);
}

TEST(OpenFileLimit, RaisedButNeverLowered)
{
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    const rlim_t hard = original.rlim_max;
    // The expected limit is the program's wanted count, capped by the hard limit unless that limit
    // is unlimited.
    const rlim_t wanted = hard == RLIM_INFINITY ? app::kWantedOpenFiles : std::min<rlim_t>(hard, app::kWantedOpenFiles);

    rlimit low = original;
    // The soft limit is first lowered to 64, or to the hard limit if that is smaller, so there is
    // something to raise.
    low.rlim_cur = std::min<rlim_t>(64, hard);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    EXPECT_EQ(app::RaiseOpenFileLimit(), wanted);

    // Only when the hard limit exceeds the wanted count can the soft limit start above that count.
    // RaiseOpenFileLimit must then leave the soft limit at the hard limit rather than lower it.
    if (hard != RLIM_INFINITY && hard > app::kWantedOpenFiles) {
        rlimit high = original;
        high.rlim_cur = hard;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &high), 0);
        EXPECT_EQ(app::RaiseOpenFileLimit(), hard);
    }
    // The original limits are restored so later tests in this process run with them.
    setrlimit(RLIMIT_NOFILE, &original);
}

TEST(HelpPages, ATopicWithoutAPageOpensTheContents)
{
    QTemporaryDir tmp;
    // Only these two pages exist, so every other topic, including 0 and negative ones, falls back
    // to contents.html.
    WriteAll(tmp.path() + "/contents.html", "<p>contents</p>");
    WriteAll(tmp.path() + "/topic_123.html", "<p>123</p>");
    struct Case {
        int topic;
        const char *page;
    } cases[] = {{123, "topic_123.html"}, {1, "contents.html"}, {77, "contents.html"}, {0, "contents.html"},
                 {-123, "contents.html"}};
    for (const Case &c : cases)
        EXPECT_EQ(app::HelpPagePath(tmp.path(), c.topic), tmp.path() + "/" + c.page) << c.topic;
}

TEST(HelpPages, EveryTopicTheProgramNamesIsShippedAndLinksResolve)
{
    // The help topics that messages, buttons and menus open.
    const int topics[] = {1,  21, 24, 25,  26,  29,  31,  36,  55,  62,  65, 81,
                          99, 100, 103, 104, 105, 113, 115, 117, 118, 120, 123};
    // The help directory is derived from the program directory given by QB_PROGRAM_DIR.
    const QString helpDir = app::HelpDirectory(qEnvironmentVariable("QB_PROGRAM_DIR"));
    for (int topic : topics) {
        const QString page = helpDir + "/" + app::HelpPageName(topic);
        ASSERT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
        const QString text = QString::fromUtf8(ReadAll(page));
        EXPECT_TRUE(text.contains("<h2>")) << topic;
        // Every link between pages leads to a shipped page.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFileInfo(helpDir + "/" + target).isFile()) << topic << " -> " << target.toStdString();
        }
    }
}

// Placement read from wnd.dat is made to fit the screen: no larger than the
// available area, no smaller than the window's least size, on screen.
TEST(WindowPlacement, FittedToTheScreenAndTheLeastSize)
{
    // The area spans x 0 to 1280 and y 20 to 880. An oversized window is cut to 1280 by 860 at top
    // 20, and its right page width is brought down to 1050. A window far to the bottom right moves
    // back to end on the area's edges: top 20 + 860 − 500 = 380, left 1280 − 700 = 580. A tiny
    // window far to the top left grows to the least size at the area's corner, and its right page
    // width of 5 stays as it is.
    const QRect area(0, 20, 1280, 860);
    const QSize least(400, 300);
    const struct {
        app::TWindowPlacement saved, fitted;
    } cases[] = {
        {{40, 30, 700, 500, 250}, {40, 30, 700, 500, 250}},
        {{0, 0, 2147483647, 2147483647, 2147483647}, {20, 0, 1280, 860, 1050}},
        {{50000, 50000, 700, 500, 250}, {380, 580, 700, 500, 250}},
        {{-50000, -2147483647 - 1, 10, 10, 5}, {20, 0, 400, 300, 5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::FitWindowPlacement(c.saved, area, least), c.fitted) << c.saved.Width << " " << c.saved.Top;
}
