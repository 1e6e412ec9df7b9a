#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelpwick::testing
{
/** What the limiter promises, block after block, including while the On switch or the host's bypass
    glides. The limiter holds its ceiling on what the plug-in processes; switched off or bypassed, the
    plug-in passes its input unchanged, and a glide between the two mixes them: at sample i the output
    is (1 - w) x processed + w x input, with w how far the glides have gone toward the input. So the
    output may reach (1 - w) x ceiling + w x |input| and no further, and once both glides rest on the
    processed side that is the ceiling itself.

    The glides are followed here from what each block is played with, independently of the processor:
    from the first block after prepareToPlay they start where they are set; after that each moves toward
    its side by 1 / floor(20 ms of samples) a sample, the bypass's wrapping the On switch's. The input
    of a host block longer than prepared is kept only up to the prepared size, so its later samples are
    the processed ones. */
class LimiterCeilingCheck
{
public:
    static constexpr float kCeiling = 0.98861f;

    /** Room for the rounding of the glide's mix, far below any limiter fault. */
    static constexpr double kRounding = 1.0e-5;

    LimiterCeilingCheck (double sampleRate, int preparedBlockSize)
        : step (1.0f / (float) std::max (1.0, std::floor (0.02 * sampleRate))), kept (preparedBlockSize)
    {
    }

    /** A block as it is handed to the processor: its switch states, and the input it carries (the same
        samples as the buffer before processing, channel by channel). */
    void beforeBlock (bool switchedOn, bool bypassed, bool limiterOn, const float* const* input, int numChannels,
                      int numSamples)
    {
        limiting = limiterOn;
        inputs.resize ((size_t) numChannels);

        for (int c = 0; c < numChannels; ++c)
        {
            inputs[(size_t) c].assign (input[c], input[c] + numSamples);

            // The glides go to the input without a sample that is not finite.
            for (auto& sample : inputs[(size_t) c])
                if (! std::isfinite (sample))
                    sample = 0.0f;
        }

        processedShare.assign ((size_t) numSamples, 1.0);

        if (awaitsFirstBlock)
        {
            awaitsFirstBlock = false;
            switchedOff = switchedOn ? 0.0f : 1.0f;
            bypassAmount = bypassed ? 1.0f : 0.0f;
        }

        const auto bypassTarget = bypassed ? 1.0f : 0.0f;

        if (bypassAmount == bypassTarget && bypassed)
        {
            // The processor does not run: the On switch's glide stands still.
            std::fill (processedShare.begin(), processedShare.end(), 0.0);
            return;
        }

        followOnSwitch (! switchedOn, numSamples);

        if (bypassAmount != bypassTarget)
            followGlide (bypassAmount, bypassed ? step : -step, numSamples);

        glidingSamples += std::count_if (processedShare.begin(), processedShare.end(),
                                         [] (double share) { return share > 0.0 && share < 1.0; });
    }

    /** The output of that block: answers how many of its samples exceed what the promise allows, and
        keeps the worst excess seen. */
    int afterBlock (const float* const* output, int numChannels, int numSamples)
    {
        int over = 0;
        const auto channels = std::min (numChannels, (int) inputs.size());

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples && i < (int) processedShare.size(); ++i)
            {
                const auto share = processedShare[(size_t) i];

                // Without the limiter only what passes unprocessed is bound.
                if (! limiting && share > 0.0)
                    continue;

                const auto allowed = share * kCeiling + (1.0 - share) * std::abs (inputs[(size_t) c][(size_t) i]);
                const auto excess = (double) std::abs (output[c][i]) - allowed;

                if (! (excess <= kRounding))
                {
                    ++over;
                    worstExcess = std::max (worstExcess, std::isfinite (excess) ? excess : 1.0e9);

                    if (share > 0.0 && share < 1.0)
                        ++overWhileGliding;
                }
            }

        return over;
    }

    double getWorstExcess() const noexcept { return worstExcess; }

    /** Of the samples beyond the promise so far, those that mixed processed signal and input. */
    long long getOverWhileGliding() const noexcept { return overWhileGliding; }

    /** Samples so far that mixed processed signal and input. */
    long long getGlidingSamples() const noexcept { return glidingSamples; }

    /** Whether the last block glided, or passed input, in any sample. */
    bool lastBlockMixedInput() const noexcept
    {
        return std::any_of (processedShare.begin(), processedShare.end(), [] (double s) { return s < 1.0; });
    }

private:
    void followOnSwitch (bool off, int numSamples)
    {
        if (! off && switchedOff == 0.0f)
            return;

        if (off && switchedOff >= 1.0f)
        {
            // Off after its glide: the input passes.
            std::fill (processedShare.begin(), processedShare.end(), 0.0);
            return;
        }

        followGlide (switchedOff, off ? step : -step, numSamples);
    }

    /** Moves a glide's amount over the block; the samples it mixes keep (1 - amount) of what they had. */
    void followGlide (float& amount, float amountStep, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            amount = std::clamp (amount + amountStep, 0.0f, 1.0f);

            if (i < kept)
                processedShare[(size_t) i] *= 1.0 - (double) amount;
        }
    }

    const float step;
    const int kept;
    bool awaitsFirstBlock = true;
    bool limiting = true;
    float switchedOff = 0.0f;
    float bypassAmount = 0.0f;
    std::vector<std::vector<float>> inputs;
    std::vector<double> processedShare;
    double worstExcess = 0.0;
    long long overWhileGliding = 0;
    long long glidingSamples = 0;
};
} // namespace kelpwick::testing
