#include "engine/PluginProcessor.h"

#include "engine/AudioPathCode.h"

KELPWICK_AUDIO_PATH
KelpwickProcessor::ClockSource KelpwickProcessor::updateTempoClockFromSources (int numSamples) noexcept
{
    // A Link session, once joined, leads even while the host plays; its beat is read one block ahead.
    if (link.enabled.load())
    {
        // The session's beat is the block's first sample: once the session is left, the internal clock
        // carries on from where this block ends.
        const auto session = link.capture();
        tempoClock.update (session.bpm, session.beat, true, 0, 0, numSamples);

        // The host's transport runs on meanwhile: once Link is left, the host's beat is where it is now.
        sparseHostTransport.skipBlock (numSamples);
        return clockLink;
    }

    if (auto* head = getPlayHead())
    {
        if (const auto position = hostPosition (*head, numSamples))
        {
            if (const auto bpm = position->getBpm())
            {
                const auto signature = position->getTimeSignature();
                const auto numerator = signature ? signature->numerator : 0;
                const auto denominator = signature ? signature->denominator : 0;
                const auto ppq = position->getPpqPosition();

                // A host that plays at a tempo but does not say where: the grid runs on from where it stood,
                // counted at that tempo as the internal clock counts, or it would stand on one line (and
                // Auto start there again) while the music plays.
                if (! ppq && position->getIsPlaying())
                {
                    tempoClock.setTempo (*bpm);
                    tempoClock.setSignature (numerator, denominator);
                    tempoClock.startInternalBlock (numSamples);
                    return clockHost;
                }

                tempoClock.update (*bpm, ppq.orFallback (tempoClock.positionAfterBlock()), position->getIsPlaying(),
                                   numerator, denominator, numSamples);

                // Bars count from where the host says one starts: after a change of signature or a pickup.
                if (const auto barStart = position->getPpqPositionOfLastBarStart())
                    tempoClock.placeBars (*barStart, position->getBarCount().hasValue(),
                                          position->getBarCount().orFallback (0));

                return clockHost;
            }
        }
    }

    // The engine is given the position at the block's first sample, whatever the source: the MIDI clock
    // has been fed up to the block's end already, and the internal clock moves on only after the block.
    if (midiClock.leads())
    {
        tempoClock.update (midiClock.bpm, midiClock.getPpqBefore (numSamples), midiClock.isMoving(), 0, 0, numSamples);
        return clockMidi;
    }

    if (cached.clockBpm != nullptr)
        tempoClock.setTempo ((double) cached.clockBpm->load());

    tempoClock.startInternalBlock (numSamples);
    return clockInternal;
}

KELPWICK_AUDIO_PATH
juce::Optional<juce::AudioPlayHead::PositionInfo> KelpwickProcessor::hostPosition (juce::AudioPlayHead& head,
                                                                                   int numSamples) noexcept
{
    // An LV2 host reports its transport only when it changes, and the framework's client forgets the
    // report after the block it came in: between reports the last one is carried on.
    if (sparseHostTransport.hasReports())
        return sparseHostTransport.takeBlock (numSamples, tempoClock.sampleRate);

    return head.getPosition();
}
