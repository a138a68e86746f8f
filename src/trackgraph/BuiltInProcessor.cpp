/*
 * Tests a layout's main buses; requiring equality extends the input's non-empty check to the
 * output.
 */
#include "trackgraph/BuiltInProcessor.h"

bool BuiltInProcessor::hasEqualNonEmptyMainBuses (const BusesLayout& layouts)
{
    const auto in = layouts.getMainInputChannelSet();
    return in.size() > 0 && in == layouts.getMainOutputChannelSet();
}
