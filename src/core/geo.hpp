// Great-circle distance between two positions given in degrees.
#pragma once

namespace pelmora {

// Haversine distance in nautical miles; 6880.13 is twice the earth radius in nm.
// NaN when a coordinate is NaN.
double great_circle_nm(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg);

}  // namespace pelmora
