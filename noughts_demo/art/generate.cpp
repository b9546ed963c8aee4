// Tavrin's cell pictures (57 x 57 bitmap files the program reads from "img") and its icon.
#include "artkit.h"
#include "artmain.h"

using namespace artkit;

namespace {

constexpr Rgb kGround{236, 233, 216}, kEdge{172, 168, 153}, kBlue{20, 60, 200}, kRed{210, 20, 20};

Canvas cell()
{
    Canvas c(57, 57, kEdge);
    c.rect(2, 2, 55, 55, kGround);
    return c;
}

} // namespace

void draw(const std::string &folder)
{
    Canvas empty = cell();
    save(folder + "/img/Pust.bmp", bmp24(empty));

    Canvas cross = cell();
    cross.line(12, 12, 45, 45, 7, kBlue);
    cross.line(45, 12, 12, 45, 7, kBlue);
    save(folder + "/img/krest.bmp", bmp24(cross));

    Canvas nought = cell();
    nought.ring(28.5, 28.5, 19, 13, kRed);
    save(folder + "/img/nol.bmp", bmp24(nought));

    Canvas icon(48, 48, {0, 0, 0});
    icon.rect(2, 2, 46, 46, {255, 0, 255});
    icon.line(9, 9, 23, 23, 4, kBlue);
    icon.line(23, 9, 9, 23, 4, kBlue);
    icon.ring(33, 33, 9, 5.5, kRed);
    save(folder + "/icon.ico",
         ico({Canvas::scaled(icon, 16, 16), Canvas::scaled(icon, 32, 32), icon}));
}
