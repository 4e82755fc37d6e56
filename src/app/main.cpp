// Program entry. The program takes no command-line arguments; any given are ignored.
#include "login_dlg.h"
#include "message_boxes.h"
#include "startup.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tellarion Quillbook");

    qb::app::TMessageBoxes messages;
    qb::store::SetAppMessages(&messages);
    const qb::app::TStartupResult started =
        qb::app::RunStartup(qb::app::TStartupEnv::FromSystem(), messages, qb::users::LoginDialogRunner());
    if (!started.Proceed)
        return 1;

    QMainWindow window;
    window.setWindowTitle("Tellarion Quillbook");
    window.resize(800, 600);
    window.show();
    return app.exec();
}
