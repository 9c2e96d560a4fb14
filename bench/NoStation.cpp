// Built when the station is not part of the build: only the limit side runs.
#include "Sides.h"

namespace bench {

std::unique_ptr<Side> makeStationSide(const Connection&, const QString&) { return nullptr; }

QStringList runStations(const Connection&, const QString&, int, int, int, std::vector<double>&)
{
    return {QStringLiteral("the station is not part of this build")};
}

}  // namespace bench
