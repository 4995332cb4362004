/*
 * Estimates a test signal's pitch from the time spanned by whole periods between its first and
 * last rising crossings.
 */
#pragma once

#include <vector>

/** Frequency from the upward zero crossings, each placed by linear interpolation. */
inline double measureFrequency (const std::vector<float>& x, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int periods = -1;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            /* The crossing lies where the line between the two samples hits zero: -0.25 then 0.75
               gives (i - 1) + 0.25. */
            const auto t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++periods;
        }
    /* periods starts at -1, so it counts intervals; with fewer than two crossings it returns 0. */
    return periods > 0 ? periods * sampleRate / (last - first) : 0.0;
}
