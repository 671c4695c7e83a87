#include "Panel/utiles/WheelStep.h"

#include <algorithm>
#include <cmath>
#include <limits>

int wheelStep(double d)
{
    double b;
    if (d > 0) {
        const double a = d > 10 ? d / 5 : d;
        b = a > 5 ? a / 2 : a;
        if (b <= 0.11)
            b = 10 * b;
    } else {
        const double a = d < -10 ? d / 5 : d;
        b = a < -5 ? a / 2 : a;
        if (b > -0.11)
            b = 10 * b;
    }
    // A delta that is not a number, or too large for the step's type, must not turn
    // into an undefined conversion.
    if (std::isnan(b))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return int(std::trunc(std::clamp(b, lowest, highest)));
}
