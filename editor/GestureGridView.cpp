/*
 * Lays out one pad per slot of a bank and passes the processor's playing, selected and waiting
 * slots to them when its owner calls refresh. The pads share one menu look owned here.
 */
#include "editor/GestureGridView.h"

#include "engine/PluginProcessor.h"
#include "lookandfeel/Theme.h"

namespace
{
constexpr int kColumns = 4;
constexpr int kGap = 6;
} // namespace

GestureGridView::GestureGridView (KelpwickProcessor& p) : processor (p), menuLookAndFeel (vx::theme::kKelpwickTheme)
{
    for (int i = 0; i < GestureBank::kSlotsPerBank; ++i)
        addAndMakeVisible (pads.add (new GesturePad (processor, i, menuLookAndFeel)));
}

GestureGridView::~GestureGridView()
{
    // The pads refer to the menu look, which goes after them.
    for (int i = pads.size(); --i >= 0;)
        pads.remove (i);
}

void GestureGridView::resized()
{
    const auto bounds = getLocalBounds();
    // Cells split what is left after three gaps, so a width of 418 gives (418 - 18) / 4 = 100 px
    // per cell. Rows use the same count, so the grid is four by four.
    const auto cellWidth = juce::jmax (0, (bounds.getWidth() - (kColumns - 1) * kGap) / kColumns);
    const auto cellHeight = juce::jmax (0, (bounds.getHeight() - (kColumns - 1) * kGap) / kColumns);

    for (int i = 0; i < pads.size(); ++i)
    {
        const auto column = i % kColumns;
        // The row is counted up from the bottom, so pads 0..3 sit on the lowest row.
        const auto rowFromTop = kColumns - 1 - i / kColumns;
        pads.getUnchecked (i)->setBounds (bounds.getX() + column * (cellWidth + kGap),
                                          bounds.getY() + rowFromTop * (cellHeight + kGap), cellWidth, cellHeight);
    }
}

void GestureGridView::refresh()
{
    const auto playing = processor.engine.publishedActiveSlot.load();
    const auto selected = processor.bank.selectedSlot.load();
    const auto waiting = processor.engine.publishedPendingSlot.load();

    for (int i = 0; i < pads.size(); ++i)
    {
        auto* pad = pads.getUnchecked (i);
        // A negative slot number matches no pad, so then nothing is lit, selected or waiting.
        pad->setLit (playing == i);
        pad->setSelected (selected == i);
        pad->setPending (waiting == i);
        pad->refreshTexts();
    }
}
