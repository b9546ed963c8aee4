#pragma once

// The common main() of the artwork generators: each defines draw(folder), which saves its
// files below the folder; errors end the build step with a message.

#include <cstdio>
#include <exception>
#include <string>

void draw(const std::string &folder);

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    try {
        draw(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
