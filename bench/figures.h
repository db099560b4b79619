// The spread of a figure over the runs of a whole-program bench.
#pragma once

#include <algorithm>
#include <vector>

struct Spread {
    double min, median, max;
};

inline Spread spread(std::vector<double> v) {
    if (v.empty()) return {0, 0, 0};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}
