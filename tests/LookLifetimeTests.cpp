// Two plug-in windows open at once and closed in either order: no window, pop-up menu or the
// process-wide default may be left with a look that has been destroyed. Meant to run under
// AddressSanitizer too (build with -DKELPWICK_ASAN=ON), where a dangling look is a crash.
#include "XTestInput.h"
#include "LookTestSupport.h"

#include "lookandfeel/ContextMenuLookAndFeel.h"

#include <set>

using namespace vx::looktest;

namespace
{
juce::String typefaceOfPlainText() { return juce::Font (13.0f).getTypefacePtr()->getName(); }

// Stands in for a plug-in window: it owns its looks as the editor does (declared before the controls,
// so destroyed after them), makes its 3-D look its own and the process-wide default, and hands out
// pop-up menus drawn by its menu look or by the default look.
class PluginWindowStandIn : public juce::Component
{
public:
    explicit PluginWindowStandIn (bool resetsDefaultOnClose) : resetsDefault (resetsDefaultOnClose)
    {
        setLookAndFeel (&look3d);
        look3d.becomeDefaultLook();
        look3d.setAccentVariant (false);
        button.getProperties().set ("drovakModuleButton", true);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        for (auto* c : std::initializer_list<juce::Component*> { &button, &knob, &label })
            addAndMakeVisible (c);
        setSize (320, 200);
    }

    ~PluginWindowStandIn() override
    {
        // The editor's own order; a stand-in that forgets the default tests the look's own care.
        if (resetsDefault && &juce::LookAndFeel::getDefaultLookAndFeel() == &look3d)
            look3d.stopBeingDefaultLook();
        setLookAndFeel (nullptr);
    }

    void resized() override
    {
        button.setBounds (10, 10, 100, 26);
        knob.setBounds (10, 50, 80, 80);
        label.setBounds (120, 10, 180, 20);
    }

    void openMenus()
    {
        juce::PopupMenu padMenu;
        padMenu.addItem (1, "Regenerate");
        padMenu.addItem (2, "Clear");
        padMenu.setLookAndFeel (&menuLook);
        padMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button));

        juce::PopupMenu learnMenu; // no look of its own: drawn by the default look
        learnMenu.addItem (1, "Learn");
        learnMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&knob));
    }

    const bool resetsDefault;
    Keld3dLookAndFeel look3d { vx::theme::kKelpwickTheme };
    ContextMenuLookAndFeel menuLook { vx::theme::kKelpwickTheme };
    juce::TextButton button { "Gate" };
    juce::Slider knob;
    juce::Label label { "title", "Kelpwick" };
};

struct OpenWindow
{
    std::unique_ptr<PluginWindowStandIn> content;
    std::unique_ptr<juce::DocumentWindow> frame;
    std::set<const juce::LookAndFeel*> looks;
};

OpenWindow openWindow (bool resetsDefault, bool onScreen)
{
    OpenWindow w;
    w.content = std::make_unique<PluginWindowStandIn> (resetsDefault);
    w.looks = { &w.content->look3d, &w.content->menuLook };
    // The standalone wrapper's frame has no look of its own: it takes the default.
    w.frame = std::make_unique<juce::DocumentWindow> (
        "Kelpwick", juce::Colours::transparentBlack,
        juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    w.frame->setContentNonOwned (w.content.get(), true);
    if (onScreen)
    {
        w.frame->addToDesktop();
        w.frame->setVisible (true);
        w.content->openMenus();
        pumpMessages (60);
    }
    return w;
}

void close (OpenWindow& w)
{
    w.frame->clearContentComponent();
    w.frame.reset();
    w.content.reset();
}
} // namespace

class LookLifetime : public LookTest
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        LookTest::TearDown();
    }
};

TEST_F (LookLifetime, TwoWindowsClosedInEitherOrder)
{
    const bool onScreen = hasDisplay();
    if (! onScreen)
        std::cout << "[   NOTE   ] no display: windows stay off screen and no pop-up menu opens\n";

    const juce::String embeddedTypeface = "Chakra Petch";
    const auto frameworkTypeface = typefaceOfPlainText();
    ASSERT_NE (frameworkTypeface, embeddedTypeface);

    for (bool resetsDefault : { true, false })
    {
        for (bool firstOpenedClosesFirst : { true, false })
        {
            SCOPED_TRACE (juce::String (resetsDefault ? "window resets the default" : "window leaves the default")
                          + (firstOpenedClosesFirst ? ", A then B" : ", B then A"));
            std::set<const juce::LookAndFeel*> destroyed;

            auto a = openWindow (resetsDefault, onScreen);
            auto b = openWindow (resetsDefault, onScreen);
            EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &b.content->look3d);
            EXPECT_EQ (typefaceOfPlainText(), embeddedTypeface);

            auto& first = firstOpenedClosesFirst ? a : b;
            auto& second = firstOpenedClosesFirst ? b : a;

            destroyed.insert (first.looks.begin(), first.looks.end());
            close (first);
            pumpMessages (onScreen ? 60 : 0);

            // The survivor's look is the default again: its frame, its menus and its fonts keep the
            // window's style.
            EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second.content->look3d);
            EXPECT_EQ (destroyed.count (&juce::LookAndFeel::getDefaultLookAndFeel()), 0u);
            EXPECT_EQ (typefaceOfPlainText(), embeddedTypeface);
            EXPECT_EQ (destroyed.count (&second.frame->getLookAndFeel()), 0u);
            EXPECT_TRUE (paint (*second.frame).isValid()); // paints through whatever it holds
            if (onScreen)
                second.content->openMenus();
            pumpMessages (onScreen ? 60 : 0);

            destroyed.insert (second.looks.begin(), second.looks.end());
            close (second);
            pumpMessages (onScreen ? 60 : 0);

            // Nothing is left: the framework's own look, and fonts no longer resolved through a 3-D look.
            EXPECT_EQ (destroyed.count (&juce::LookAndFeel::getDefaultLookAndFeel()), 0u);
            EXPECT_EQ (dynamic_cast<Keld3dLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
            EXPECT_EQ (typefaceOfPlainText(), frameworkTypeface);

            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (onScreen ? 40 : 0);
        }
    }
}

TEST_F (LookLifetime, MenuLookDestroyedWhileItsMenuIsOpen)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    auto window = openWindow (true, true);
    auto menuLook = std::make_unique<ContextMenuLookAndFeel> (vx::theme::kKelpwickTheme);
    juce::PopupMenu menu;
    menu.addItem (1, "Copy");
    menu.addItem (2, "Paste");
    menu.setLookAndFeel (menuLook.get());
    bool answered = false;
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window.content->button),
                        [&answered] (int) { answered = true; });
    // A busy machine may take a while to map the menu's window.
    for (int i = 0; i < 400 && juce::Desktop::getInstance().getNumComponents() <= windowsBefore; ++i)
        pumpMessages (5);
    ASSERT_GT (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "the menu did not open";

    menuLook.reset();
    // The open menu repaints after its look has gone.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i))
            c->repaint();
    pumpMessages (80);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (40);
    EXPECT_TRUE (answered);
    close (window);
}
