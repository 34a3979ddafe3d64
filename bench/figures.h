#pragma once
// One line per figure: what is measured, the program's and the reference's median [min–max],
// and the ratio program / reference of runs taken in alternation, median [min–max].
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace velquin::bench {

struct Spread {
    double median = 0, min = 0, max = 0;
};

inline Spread spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// program[i] and reference[i] were measured one after the other (alternated).
inline void print_figure(const std::string& what, const std::string& program_name,
                         const std::vector<double>& program, const std::string& reference_name,
                         const std::vector<double>& reference, const char* unit) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(program.size(), reference.size()); ++i) {
        if (reference[i] > 0) ratios.push_back(program[i] / reference[i]);
    }
    if (ratios.empty()) {
        std::printf("%s: no successful pair of runs\n", what.c_str());
        std::fflush(stdout);
        return;
    }
    const Spread p = spread_of(program), r = spread_of(reference), q = spread_of(ratios);
    std::printf(
        "%s: %s %.1f %s [%.1f–%.1f], %s %.1f %s [%.1f–%.1f], ratio %.2f [%.2f–%.2f] (%zu pairs)\n",
        what.c_str(), program_name.c_str(), p.median, unit, p.min, p.max, reference_name.c_str(),
        r.median, unit, r.min, r.max, q.median, q.min, q.max, ratios.size());
    std::fflush(stdout);
}

}  // namespace velquin::bench
