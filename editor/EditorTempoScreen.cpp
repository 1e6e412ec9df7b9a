// The tempo screen: a click taps the tempo, a drag changes it.
#include "editor/PluginEditor.h"

// Resets movedBeyondClick on each press, so every press starts as a possible tap, then lets the
// owner open its drag gesture.
void KelpwickEditor::TempoLabel::mouseDown (const juce::MouseEvent& e)
{
    juce::Label::mouseDown (e);
    movedBeyondClick = false;
    if (onDragStart)
        onDragStart();
}

void KelpwickEditor::TempoLabel::mouseDrag (const juce::MouseEvent& e)
{
    // Until the press has moved beyond a click's wobble it is a tap: neither the tempo nudged by a
    // pixel nor the tap lost. (The framework's own test also calls a slow click a drag.)
    movedBeyondClick = movedBeyondClick || e.getDistanceFromDragStart() >= kClickSlop;
    if (movedBeyondClick && onDrag)
        onDrag (-e.getDistanceFromDragStartY(), e.mods.isShiftDown());
}

// A release that never passed kClickSlop reports true, which tempoReleased turns into a tap.
void KelpwickEditor::TempoLabel::mouseUp (const juce::MouseEvent& e)
{
    juce::Label::mouseUp (e);
    if (onRelease)
        onRelease (! movedBeyondClick);
}

void KelpwickEditor::TempoLabel::paint (juce::Graphics& g)
{
    // The screen panel is drawn under the label's text only when the window uses
    // DrovakLookAndFeel; other looks get the plain label.
    if (auto* flat = dynamic_cast<DrovakLookAndFeel*> (&getLookAndFeel()))
        flat->drawScreenPanel (g, getLocalBounds().toFloat());
    juce::Label::paint (g);
}

// Only the internal clock and Link take a tempo from the screen. The start tempo is kept so each
// drag is measured from it, and the host gesture is opened only if the clock.bpm parameter exists.
void KelpwickEditor::tempoDragStarted()
{
    const int source = processorRef.clockSource.load();
    if (source != KelpwickProcessor::clockInternal && source != KelpwickProcessor::clockLink)
        return;

    dragStartBpm = processorRef.displayBpm.load();
    if (auto* param = processorRef.apvts.getParameter ("clock.bpm"))
    {
        param->beginChangeGesture();
        bpmGestureOpen = true;
    }
}

void KelpwickEditor::tempoDragged (int steps, bool shift)
{
    const int source = processorRef.clockSource.load();
    if (source != KelpwickProcessor::clockInternal && source != KelpwickProcessor::clockLink)
        return;
    // Upward movement gives positive steps of 0.2 BPM per pixel, or 0.01 with Shift, so dragging
    // 50 px up from 120 BPM asks for 130.
    setClockBpm (dragStartBpm + steps * (shift ? 0.01 : 0.2));
}

void KelpwickEditor::tempoReleased (bool wasClick)
{
    const int source = processorRef.clockSource.load();
    if (wasClick && (source == KelpwickProcessor::clockInternal || source == KelpwickProcessor::clockLink))
        registerTempoTap();

    if (bpmGestureOpen)
    {
        if (auto* param = processorRef.apvts.getParameter ("clock.bpm"))
            param->endChangeGesture();
        bpmGestureOpen = false;
    }
}

void KelpwickEditor::registerTempoTap()
{
    const int source = processorRef.clockSource.load();
    if (source != KelpwickProcessor::clockInternal && source != KelpwickProcessor::clockLink)
        return;

    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    // A first tap, or one more than two seconds after the last, only starts a new series.
    if (lastTapTime <= 0.0 || now - lastTapTime > 2.0)
    {
        tapCount = 0;
        lastTapTime = now;
        return;
    }

    const double interval = now - lastTapTime;
    // Keeps at most the last four intervals, oldest first; once the array is full, the oldest is
    // shifted out.
    if (tapCount < 4)
        tapIntervals[(size_t) tapCount++] = interval;
    else
    {
        std::rotate (tapIntervals.begin(), tapIntervals.begin() + 1, tapIntervals.end());
        tapIntervals[3] = interval;
    }
    lastTapTime = now;

    double sum = 0.0;
    for (int i = 0; i < tapCount; ++i)
        sum += tapIntervals[(size_t) i];
    if (sum > 0.0)
    {
        // The mean interval sets the tempo: intervals of 0.5 s give 60 / 0.5 = 120 BPM, and a
        // result outside 40..240 is dropped.
        const double bpm = 60.0 / (sum / tapCount);
        if (bpm >= 40.0 && bpm <= 240.0)
            setClockBpm (bpm);
    }
}

void KelpwickEditor::setClockBpm (double bpm)
{
    // Under Link the tempo goes to the session, not to the parameter. Otherwise the parameter is
    // set through its normalised range and the host is told.
    bpm = juce::jlimit (40.0, 240.0, bpm);
    if (processorRef.clockSource.load() == KelpwickProcessor::clockLink)
    {
        processorRef.link.setTempo (bpm);
        return;
    }
    if (auto* param = processorRef.apvts.getParameter ("clock.bpm"))
        param->setValueNotifyingHost (param->convertTo0to1 ((float) bpm));
}
