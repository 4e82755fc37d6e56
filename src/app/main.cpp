// Program entry. The program takes no command-line arguments; any given are ignored.
#include "login_dlg.h"
#include "message_boxes.h"
#include "program.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qb::app::TMessageBoxes messages;
    qb::store::SetAppMessages(&messages);
    qb::app::TProgram program(qb::app::TStartupEnv::FromSystem(), messages, qb::users::LoginDialogRunner());
    return program.Run();
}
