// Child program of the shutdown-marker tests: one copy of the program's run.
//   session_child SETTINGSDIR
//       begins a session there and prints "begun CLOSED OTHERS" (1 or 0 for
//       the previous run having closed normally and for other copies
//       running); then on the input line "end" ends the session, prints
//       "ended WRITTEN" (1 when the clean marker was written) and exits.
//       When its input ends first it exits without ending the session, as a
//       copy that crashed.
#include "session_marker.h"
#include "settings.h"

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: session_child SETTINGSDIR\n";
        return 1;
    }
    qb::store::Settings().SettingsDir = QString::fromLocal8Bit(argv[1]);
    const qb::store::TSessionStart start = qb::store::BeginSession();
    std::cout << "begun " << start.PreviousClosed << ' ' << start.OthersRunning << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "end") {
            std::cout << "ended " << qb::store::EndSession() << std::endl;
            return 0;
        }
    }
    return 0;
}
