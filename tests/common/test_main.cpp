// Shared main() of every test binary: a QApplication on the offscreen
// platform, so widget tests run without a display, then GoogleTest.
// QB_PROGRAM_DIR (the built program directory) and QB_SOURCE_DIR (the
// repository) are set for the tests unless the caller set them.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QB_PROGRAM_DIR"))
        qputenv("QB_PROGRAM_DIR", QB_PROGRAM_DIR_DEFAULT);
    if (qEnvironmentVariableIsEmpty("QB_SOURCE_DIR"))
        qputenv("QB_SOURCE_DIR", QB_SOURCE_DIR_DEFAULT);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
