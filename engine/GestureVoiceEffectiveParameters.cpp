#include "engine/GestureVoice.h"

void GestureVoice::applyEffectiveParameters (double progress) noexcept
{
    juce::ignoreUnused (progress);

    if (moduleOn[stutterModule])
    {
        stutter.setSmoothingMs (params[vx::fields::stutterSmoothing]);
        stutter.setReverse (params[vx::fields::stutterReverse] > 0.5f);
    }

    volume = 1.0f;
}
