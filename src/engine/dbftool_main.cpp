// dbftool: the engine's command-line tool for people and scripts.
#include "dbftool_commands.h"

#include <iostream>

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return qb::dbftool::run(args, std::cin, std::cout, std::cerr);
}
