// Boots the Wine prefix that the Wine suites of one test run copy (the CTest
// fixture wine_prefix), on an X server of its own, into the folder named.
#include "WinePrefix.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: wine_template <folder>\n";
        return 2;
    }
    try {
        tivaro::window::XServer server;
        tivaro::window::WinePrefix::MakeTemplate(server, TIVARO_WINE_LAUNCHER, argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
