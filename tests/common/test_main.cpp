// Shared main() of every test binary: a QApplication on the offscreen
// platform, so widget tests run without a display, then GoogleTest.
// QB_SOURCE_DIR (the repository) is set for the tests unless the caller set
// it. Every test gets a program directory of its own in QB_PROGRAM_DIR: a
// fresh copy of the shipped files of the built program directory (or of the
// caller's QB_PROGRAM_DIR), and its own user data and settings locations, so
// nothing a user or an earlier test left behind reaches it.
#include "program_copy.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class OwnProgramDirPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit OwnProgramDirPerTest(QString built) : built_(std::move(built)) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString root = dir_->path();
        const QString program = root + QStringLiteral("/program");
        if (!dir_->isValid() || !CopyShippedProgramDir(built_, program))
            ADD_FAILURE() << "no copy of the program directory " << built_.toStdString();
        qputenv("QB_PROGRAM_DIR", program.toLocal8Bit());
        // Where the program would keep data and settings when its own
        // directory cannot be written.
        for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString dir = root + QLatin1Char('/') + QString::fromLatin1(var).toLower();
            QDir().mkpath(dir);
            qputenv(var, dir.toLocal8Bit());
        }
    }
    void OnTestEnd(const ::testing::TestInfo &) override { dir_.reset(); }

private:
    QString built_;
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QString built = qEnvironmentVariable("QB_PROGRAM_DIR");
    if (built.isEmpty())
        built = QStringLiteral(QB_PROGRAM_DIR_DEFAULT);
    // The directory the copies come from, for tests that check them.
    qputenv("QB_BUILT_PROGRAM_DIR", built.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QB_SOURCE_DIR"))
        qputenv("QB_SOURCE_DIR", QB_SOURCE_DIR_DEFAULT);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnProgramDirPerTest(built));
    return RUN_ALL_TESTS();
}
