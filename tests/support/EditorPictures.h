#pragma once

// The plug-in window as the user sees it, for tests that compare what two windows show.

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace kelpwick::testing
{
/** A plug-in window inside a component of the host's, painted through an image that keeps its pixels
    from one paint to the next: a paint redraws only what the window marked dirty since the last one,
    as the screen does. A view that does not repaint after a change keeps its old picture here too. */
class ShownEditor
{
public:
    explicit ShownEditor (KelpwickProcessor& processor)
        : editor (dynamic_cast<KelpwickEditor*> (processor.createEditor()))
    {
        editor->setBufferedToImage (true);
        host.addAndMakeVisible (*editor);
        settle();
    }

    ~ShownEditor() { editor.reset(); }

    KelpwickEditor& operator*() const noexcept { return *editor; }
    KelpwickEditor* operator->() const noexcept { return editor.get(); }

    /** Lets the asynchronous work of the last action finish, then lets every polling view tick once,
        the views before the window's own timer. */
    void settle() const
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        editor->modulePanel.timerCallback();
        editor->intensityBank->timerCallback();
        editor->motionPanel.getDirectionBank().timerCallback();
        editor->timerCallback();
    }

    /** What the window shows now. */
    juce::Image picture()
    {
        host.setSize (editor->getWidth(), editor->getHeight());
        return host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f);
    }

    /** The parts that move by themselves from one tick to the next: the capture view and the tempo
        screen, with a margin for their anti-aliased edges. */
    juce::RectangleList<int> animatedAreas() const
    {
        juce::RectangleList<int> areas;
        for (juce::Component* c : { (juce::Component*) &editor->visualizer, (juce::Component*) &editor->tempoLabel })
            if (c->isVisible())
                areas.add (editor->getLocalArea (c, c->getLocalBounds()).expanded (2));
        return areas;
    }

private:
    juce::Component host;
    std::unique_ptr<KelpwickEditor> editor;
};

/** The pixels outside `ignored` whose colours differ by more than anti-aliasing does. Pictures of
    different sizes differ everywhere. */
inline int differingPixels (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& ignored,
                            int tolerance = 8)
{
    if (a.getBounds() != b.getBounds())
        return juce::jmax (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight(), 1);

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (ignored.containsPoint ({ x, y }))
                continue;

            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            const auto channel = [] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v); };
            if (juce::jmax (channel (p.getRed(), q.getRed()), channel (p.getGreen(), q.getGreen()),
                            channel (p.getBlue(), q.getBlue()), channel (p.getAlpha(), q.getAlpha()))
                > tolerance)
                ++count;
        }

    return count;
}

/** Writes a picture into the folder that KELPWICK_TEST_PICTURES names, when it names one: what a
    failing comparison saw, to be looked at. */
inline void keepPicture (const juce::Image& picture, const juce::String& name)
{
    const auto* folder = std::getenv ("KELPWICK_TEST_PICTURES");
    if (folder == nullptr || *folder == 0)
        return;

    const auto file = juce::File (folder).getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
}
} // namespace kelpwick::testing
