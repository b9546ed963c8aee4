// Draws the artwork of tarvichi into the folder given as the one argument.
#include "artkit.h"

#include <cstdio>
#include <exception>
#include <string>

using namespace artkit;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    try {
        Canvas icon(48, 48, {40, 40, 40});
        icon.disc(24, 24, 18, {200, 60, 60});
        save(dir + "/icon.ico", ico({Canvas::scaled(icon, 16, 16), Canvas::scaled(icon, 32, 32), icon}));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
