#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Order statistics of a set of samples, for the benchmarks' reports.
inline double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const auto index = std::size_t(fraction * double(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}
