#pragma once

#include <utility>
#include <vector>

/**
    What the probabilistic Yin estimator finds in one frame.

    salience holds one probability per lag examined (0 for every lag that is not
    a credited dip); candidates lists (frequency in Hz, probability) for every
    lag with a positive probability, in ascending lag order, so in descending
    frequency.
*/
struct YinResult
{
    std::vector<double> salience;
    std::vector<std::pair<double, double>> candidates;
};
