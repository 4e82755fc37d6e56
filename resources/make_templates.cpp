// Builds the template tables shipped in the program directory: data.dbf (with
// its memo and index files), DATA.MDX, master.dbf and list.dbf.
// usage: make_templates DIRECTORY
#include "field_layout.h"

#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_templates DIRECTORY\n";
        return 2;
    }
    try {
        qb::store::WriteTemplateTables(argv[1]);
    } catch (const std::exception &e) {
        std::cerr << "make_templates: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
