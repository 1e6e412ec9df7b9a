// The window inside a host's window, at the sizes the host gives it. An LV2 host owns the size of the
// plug-in's X window: it changes it through X whenever its own window changes, answers the plug-in's size
// requests with whatever size it likes (jalv grows its window but never shrinks it), and the framework's
// wrapper lays the editor into the window through the editor's constrainer. Sizes here come only that
// way, and clicks are real X input. Skipped without a display.
#include "HostWindowX.h"
#include "XTestInput.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
using Size = juce::Point<int>;

/** The host's side: its own top-level window, and the size it gives the plug-in's window inside it. */
class Host
{
public:
    enum class Answer
    {
        growsOnly, // jalv: a request makes the window larger where it asks for more, never smaller
        keepsItsSize, // a host that lets its window's size alone whatever the plug-in asks
    };

    Host (XTestInput& inputIn, juce::Point<int> originIn) : input (inputIn), origin (originIn) {}

    ~Host() { input.closePlainWindow (frame); }

    bool open (Size initial)
    {
        size = initial;
        frame = input.openPlainWindow ({ origin.x, origin.y, 1800, 1100 });
        return x.isAvailable() && frame != 0;
    }

    /** The plug-in's window, once the wrapper has made it inside the frame. */
    void embed (unsigned long pluginWindowIn) { pluginWindow = pluginWindowIn; }

    /** The user drags the host's window, or the host decides on a size: the plug-in's window follows. */
    void impose (Size newSize)
    {
        size = newSize;
        x.resize (pluginWindow, size.x, size.y);
    }

    /** The host sets its size on the plug-in's window once more. The server may already hold that size while
        the plug-in's side has not caught up with it (its own change reached the server first): passing
        through another size makes the server report the host's size again. */
    void reassert()
    {
        x.resize (pluginWindow, size.x, size.y + 1);
        x.resize (pluginWindow, size.x, size.y);
    }

    /** The plug-in asks for a size; the host answers later, from its own loop, with the size it chooses. */
    void requestFromPlugin (Size asked)
    {
        const auto answer = answerKind == Answer::growsOnly
                                ? Size { juce::jmax (size.x, asked.x), juce::jmax (size.y, asked.y) }
                                : size;
        // A moment later, as a host's own loop would: by then the plug-in's own change of its window has
        // reached the server, and the answer is the last word.
        std::weak_ptr<int> stillOpen (open_);
        juce::Timer::callAfterDelay (50,
                                     [this, stillOpen, answer]
                                     {
                                         if (! stillOpen.expired())
                                             impose (answer);
                                     });
    }

    /** The colour the X server holds at a point of the plug-in's window. */
    unsigned long pixelAt (juce::Point<int> p) { return x.pixelAt (pluginWindow, p.x, p.y); }

    unsigned long frameWindow() const { return frame; }

    juce::Point<int> pluginWindowOnScreen()
    {
        juce::Point<int> p;
        x.topLeftOnScreen (pluginWindow, p.x, p.y);
        return p;
    }

    XTestInput& input;
    const juce::Point<int> origin;
    Size size;
    Answer answerKind = Answer::growsOnly;

private:
    HostWindowX x;
    unsigned long frame = 0, pluginWindow = 0;
    std::shared_ptr<int> open_ = std::make_shared<int> (0);
};

/** What the framework's LV2 client puts between the host's window and the editor: a window of the plug-in
    inside the host's, which lays the editor into its own size through the editor's constrainer, and passes
    the editor's own size changes to the host as requests. */
class PluginWindow
    : public juce::Component
    , private juce::ComponentListener
{
public:
    PluginWindow (Host& hostIn, juce::AudioProcessorEditor& editorIn) : host (hostIn), editor (editorIn)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        setOpaque (true);
        addToDesktop (0, (void*) (juce::pointer_sized_uint) host.frameWindow());
        editor.addComponentListener (this);
        setVisible (true);
        host.embed ((unsigned long) (juce::pointer_sized_uint) getWindowHandle());
        requestResize();
    }

    ~PluginWindow() override { editor.removeComponentListener (this); }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> fromHost (hostResizing, true);
        editor.setBoundsConstrained ({ getWidth(), getHeight() });
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! hostResizing && wasResized)
            requestResize();
    }

    void requestResize()
    {
        const auto asked = getLocalArea (&editor, editor.getLocalBounds());
        host.requestFromPlugin ({ asked.getWidth(), asked.getHeight() });
        setSize (asked.getWidth(), asked.getHeight());
    }

    Host& host;
    juce::AudioProcessorEditor& editor;
    bool hostResizing = false;
};

struct Step
{
    enum Kind
    {
        hostSize, // the host gives the window this size
        clickLite, // a real click on the Lite switch
        dragCorner, // a real drag of the editor's own corner by this much, held while the host answers
    } kind;
    Size size {};
};

Step hostSize (int width, int height) { return { Step::hostSize, { width, height } }; }

Step dragCorner (int dx, int dy) { return { Step::dragCorner, { dx, dy } }; }

const Step clickLite { Step::clickLite };

struct Case
{
    const char* what;
    bool startsLite;
    Host::Answer answer;
    std::vector<Step> steps;
};

class HostSizedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "no X display with the XTEST extension";
    }

    void TearDown() override { vx::ui::activeSliderDrags = 0; }

    XTestInput input;
};

juce::String describe (const Case& c, bool spectrum, size_t stepIndex)
{
    return juce::String (c.what) + (spectrum ? ", Spectrum on" : ", Spectrum off") + ", after step "
           + juce::String ((int) stepIndex + 1);
}

/** Everything the view shows lies inside the window the host gave, on the editor's own background. */
void expectWholeViewInside (KelpwickEditor& editor, juce::Component& window, Host& host, const juce::String& where)
{
    const auto windowArea = window.getLocalBounds();
    EXPECT_EQ (window.getWidth(), host.size.x) << where;
    EXPECT_EQ (window.getHeight(), host.size.y) << where;
    EXPECT_EQ (editor.getBounds(), windowArea) << where << ": the editor does not cover the window";

    const bool lite = editor.liteToggle.getToggleState();
    const int designWidth = lite ? 536 : 1396;
    const int designHeight = lite ? (editor.spectrumToggle.getToggleState() ? 1072 : 972) : 756;
    const auto scale =
        juce::jmin ((float) editor.getWidth() / (float) designWidth, (float) editor.getHeight() / (float) designHeight);
    EXPECT_EQ (editor.content.getPosition(), juce::Point<int>()) << where;
    EXPECT_EQ (editor.content.getTransform(), juce::AffineTransform::scale (scale)) << where;

    juce::StringArray outside;
    for (auto* control : editor.content.getChildren())
        if (control->isVisible())
        {
            const auto area = window.getLocalArea (control, control->getLocalBounds());
            if (! windowArea.expanded (1).contains (area))
                outside.add ((control->getName().isEmpty() ? juce::String ("(unnamed)") : control->getName()) + " at "
                             + area.toString());
        }
    EXPECT_TRUE (outside.isEmpty()) << where << ": outside " << windowArea.toString() << ": "
                                    << outside.joinIntoString ("; ");

    // Near the right and the bottom edge, what the content leaves free is the editor's chassis, not the
    // wrapper's black (looked at where the screen shows the window: a test display may be smaller).
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    for (const auto p : { juce::Point<int> (windowArea.getRight() - 3, windowArea.getCentreY()),
                          juce::Point<int> (windowArea.getCentreX(), windowArea.getBottom() - 3) })
    {
        if (screen.contains (host.pluginWindowOnScreen() + p))
        {
            EXPECT_TRUE (waitUntil ([&] { return host.pixelAt (p) != 0; }, {}, 1000))
                << where << ": black at " << p.toString();
        }
    }
}

// A size the host imposes is kept and the whole view drawn inside it, from the top left, scaled by the
// smaller ratio, whatever size the window had before; the Lite switch stays in reach of a click.
TEST_F (HostSizedWindowTest, EveryControlStaysInsideTheSizesAHostGives)
{
    using A = Host::Answer;
    const std::vector<Case> cases {
        { "full view made taller, then wider", false, A::growsOnly, { hostSize (1237, 824), hostSize (1500, 800) } },
        { "full view made wider at once", false, A::growsOnly, { hostSize (1500, 800), hostSize (1108, 963) } },
        { "Lite on and off in a host that only grows",
          false,
          A::growsOnly,
          { clickLite, hostSize (412, 824), clickLite, clickLite } },
        { "Lite off from the compact view in a host that only grows", true, A::growsOnly, { clickLite, clickLite } },
        { "Lite on at 1237 x 670 in a host that keeps its size", false, A::keepsItsSize, { clickLite, clickLite } },
        { "compact view made taller, then wider",
          true,
          A::growsOnly,
          { hostSize (412, 1000), hostSize (700, 1000), hostSize (300, 500), clickLite } },
        // The host answers the drag's requests with sizes of its own while the button is still down.
        { "full view at a wide host size, its corner dragged",
          false,
          A::growsOnly,
          { hostSize (1800, 800), dragCorner (-10, 150) } },
        { "compact view at a tall host size, its corner dragged",
          true,
          A::growsOnly,
          { hostSize (412, 1000), dragCorner (60, 20), clickLite } },
    };

    for (const bool spectrum : { true, false })
        for (const auto& c : cases)
        {
            KelpwickProcessor processor;
            processor.apvts.state.setProperty ("uiLiteMode", c.startsLite, nullptr);
            processor.apvts.state.setProperty ("uiLiteSpectrum", spectrum, nullptr);
            std::unique_ptr<KelpwickEditor> editor (dynamic_cast<KelpwickEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);

            Host host (input, { 0, 0 });
            ASSERT_TRUE (host.open ({ editor->getWidth(), editor->getHeight() }));
            host.answerKind = c.answer;
            auto window = std::make_unique<PluginWindow> (host, *editor);

            const auto settled = [&]
            {
                return window->getWidth() == host.size.x && window->getHeight() == host.size.y
                       && editor->getBounds() == window->getLocalBounds();
            };
            // The host's window keeps the plug-in's window at its own size (as a socket does with what it
            // embeds), whatever the plug-in did to it meanwhile.
            const auto hostKeepsItsSize = [&]
            {
                if (window->getWidth() != host.size.x || window->getHeight() != host.size.y)
                    host.reassert();
            };
            waitUntil (settled, hostKeepsItsSize, 2000);
            pumpMessages (100);
            expectWholeViewInside (*editor, *window, host, describe (c, spectrum, 0) + " (opened)");

            for (size_t i = 0; i < c.steps.size(); ++i)
            {
                const auto& step = c.steps[i];
                if (step.kind == Step::hostSize)
                {
                    host.impose (step.size);
                }
                else if (step.kind == Step::dragCorner)
                {
                    const auto corner = window->getLocalPoint (editor.get(), editor->getLocalBounds().getBottomRight())
                                        - juce::Point<int> (4, 4);
                    const auto start = host.pluginWindowOnScreen() + corner;
                    input.moveTo (start);
                    input.pressButton();
                    for (int k = 1; k <= 5; ++k)
                    {
                        input.moveTo (start + step.size * k / 5);
                        pumpMessages (30);
                    }
                    pumpMessages (300);
                    input.releaseButton();
                }
                else
                {
                    const bool liteBefore = editor->liteToggle.getToggleState();
                    const auto centre =
                        window->getLocalPoint (&editor->liteToggle, editor->liteToggle.getLocalBounds().getCentre());
                    input.moveTo (host.pluginWindowOnScreen() + centre);
                    input.pressButton();
                    input.releaseButton();
                    EXPECT_TRUE (
                        waitUntil ([&] { return editor->liteToggle.getToggleState() != liteBefore; }, {}, 2000))
                        << describe (c, spectrum, i) << ": the click at " << centre.toString()
                        << " did not reach the Lite switch";
                }
                waitUntil (settled, hostKeepsItsSize, 2000);
                pumpMessages (150);
                waitUntil (settled, hostKeepsItsSize, 2000);
                expectWholeViewInside (*editor, *window, host, describe (c, spectrum, i));
            }

            input.moveTo ({ 5, 5 });
            window.reset();
            editor.reset();
        }
}

//==============================================================================
/** A VST3 host's window as Ardour 7 keeps it on Linux: the smallest size the window may have is the view's size
    when it opened, and changes only when a view that says it cannot be resized asks for a size; a request of a
    resizable view resizes the window, never below that smallest size. The window's layout runs later, from the
    host's loop, and gives the view the window's size. */
class SmallestSizeKeepingHost
{
public:
    /** What the framework's VST3 wrapper puts around the editor: it passes the editor's size changes to the
        host, and gives the editor whatever size the host sets (without the editor's constrainer). */
    class PluginView : public juce::Component
    {
    public:
        PluginView (SmallestSizeKeepingHost& hostIn, juce::AudioProcessorEditor& editorIn)
            : host (hostIn), editor (editorIn)
        {
            addAndMakeVisible (editor);
            editor.setTopLeftPosition (0, 0);
            setSize (editor.getWidth(), editor.getHeight());
        }

        /** The host's onSize. */
        void onSize (Size size) { setSize (size.x, size.y); }

        void resized() override
        {
            const juce::ScopedValueSetter<bool> fromHost (resizingEditor, true);
            editor.setBounds (getLocalBounds());
        }

        void childBoundsChanged (juce::Component*) override
        {
            if (! resizingEditor && (editor.getWidth() != getWidth() || editor.getHeight() != getHeight()))
                host.resizeView (*this, { editor.getWidth(), editor.getHeight() }, editor.isResizable());
        }

    private:
        SmallestSizeKeepingHost& host;
        juce::AudioProcessorEditor& editor;
        bool resizingEditor = false;
    };

    void open (PluginView& view) { smallest = window = { view.getWidth(), view.getHeight() }; }

    void resizeView (PluginView& view, Size asked, bool canResize)
    {
        if (canResize)
            resizeTo = asked;
        else
            smallest = asked;
        view.onSize (asked);
        juce::Component::SafePointer<PluginView> safeView (&view);
        juce::MessageManager::callAsync ([this, safeView, canResize] { layOut (safeView, canResize); });
    }

    /** The user drags the host's window. */
    void drag (PluginView& view, Size size)
    {
        resizeTo = size;
        layOut (&view, true);
    }

    Size window, smallest;

private:
    void layOut (juce::Component::SafePointer<PluginView> view, bool)
    {
        const auto wanted = resizeTo.value_or (window);
        resizeTo.reset();
        window = { juce::jmax (smallest.x, wanted.x), juce::jmax (smallest.y, wanted.y) };
        if (view != nullptr && (view->getWidth() != window.x || view->getHeight() != window.y))
            view->onSize (window);
    }

    std::optional<Size> resizeTo;
};

struct ViewSizeInHostTest : ::testing::Test
{
    static void click (juce::Button& toggle)
    {
        toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
        toggle.onClick();
        pumpMessages (60);
    }
};

// Each view reaches its own size in a host that keeps the smallest size it saw, whichever view the window
// opened in, and the user can still drag the window larger.
TEST_F (ViewSizeInHostTest, EachViewReachesItsOwnSizeInAHostThatKeepsTheSmallestSizeItSaw)
{
    for (const bool opensLite : { false, true })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        KelpwickProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.apvts.state.setProperty ("uiLiteMode", opensLite, nullptr);
        std::unique_ptr<KelpwickEditor> editor (dynamic_cast<KelpwickEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        SmallestSizeKeepingHost host;
        SmallestSizeKeepingHost::PluginView view (host, *editor);
        host.open (view);

        const auto expectWindow = [&] (Size size, const char* when)
        {
            EXPECT_EQ (host.window, size) << when << (opensLite ? " (opened in the compact view)" : "");
            EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (size.x, size.y)) << when;
        };

        if (! opensLite)
        {
            click (editor->liteToggle);
            expectWindow ({ 412, 824 }, "Lite on");
        }
        click (editor->spectrumToggle);
        expectWindow ({ 412, 747 }, "Spectrum off");
        click (editor->spectrumToggle);
        expectWindow ({ 412, 824 }, "Spectrum on");

        // Once the host has settled, a drag is the user's and stays.
        pumpMessages (600);
        host.drag (view, { 500, 1000 });
        pumpMessages (60);
        expectWindow ({ 500, 1000 }, "dragged larger");
        EXPECT_EQ (processor.apvts.state.getProperty ("uiLiteWidth"), juce::var (500));
        host.drag (view, { 300, 600 });
        pumpMessages (60);
        expectWindow ({ 412, 824 }, "dragged below the smallest size");

        click (editor->liteToggle);
        expectWindow ({ 1237, 670 }, "Lite off");
        click (editor->liteToggle);
        expectWindow ({ 412, 824 }, "Lite on again");
        EXPECT_EQ (processor.apvts.state.getProperty ("uiLiteWidth"), juce::var (412));
    }
}
} // namespace
