#include "model/plot.h"

namespace plotter {

void SetPlotGeometry(PlotGeometry &geometry)
{
    geometry.scale = 232;
    geometry.originX = 3600;
    geometry.originY = 3600;
    geometry.low = 120;
    geometry.high = 7080;
}

} // namespace plotter
