#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace vx
{
/** Flushes denormals to zero from the first engage() to the end of its scope, then restores the
    caller's floating-point mode. Switching the mode costs as much as an idle block's whole work, and a
    block that only copies and compares samples cannot make a denormal, so such a block never engages. */
class LazyNoDenormals
{
public:
    void engage() noexcept
    {
        if (! guard.has_value())
            guard.emplace();
    }

private:
    std::optional<juce::ScopedNoDenormals> guard;
};
} // namespace vx
