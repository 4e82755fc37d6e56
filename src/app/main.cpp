// Program entry. The program takes no command-line arguments; any given are ignored.
#include "application.h"
#include "login_dlg.h"
#include "message_boxes.h"
#include "program.h"

int main(int argc, char **argv)
{
    qb::app::TApplication app(argc, argv);
    qb::app::TMessageBoxes messages;
    qb::store::SetAppMessages(&messages);
    app.ReportError = [&messages](const QString &text) { messages.Error(text); };
    qb::app::TProgram program(qb::app::TStartupEnv::FromSystem(), messages, qb::users::LoginDialogRunner());
    return program.Run();
}
