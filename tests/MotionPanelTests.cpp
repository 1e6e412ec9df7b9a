/*
 * Tests for the motion panel and its curve preview. The preview is painted into an offscreen image
 * and judged by pixel colour: accent pixels mark the curve and the inactive-module message, and
 * light, unsaturated pixels down one column mark a playhead. curvePath is also checked as
 * geometry, point by point, against the band that yOf describes. The fixture fakes playback by
 * writing the engine's current voice, published progress and active flag directly, and the panel
 * tests cover layout, parameter binding and the shared drag count.
 */
#include "editor/ActiveSliderDrags.h"
#include "editor/MotionPanel.h"
#include "engine/MotionCurve.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Theme.h"

#include <gtest/gtest.h>

namespace
{
void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float plain)
{
    auto* parameter = state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Collects the start point of every path element, one per sample for a path of lines.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.emplace_back (it.x1, it.y1);
    return points;
}

// An accent-coloured pixel: the curve, the inactive-module message.
bool isAccent (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 80; }

int accentPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isAccent (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

// Calls paint directly on a transparent image the component's size, so no window or peer is
// needed.
juce::Image paintOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

// The band a curve is drawn in, for a preview of 212 x 112: inner 200 x 100 from (6, 6), value 0 at
// y = 81 and value 1 at y = 31.
const juce::Rectangle<float> kPreviewBounds (0.0f, 0.0f, 212.0f, 112.0f);
// Value 0.5 maps to 81 - 25 = 56; y grows downward, so a larger value sits higher.
float yOf (float value) { return 81.0f - 50.0f * value; }
} // namespace

TEST (MotionCurvePreview, CurvesStartEndAndPeakWhereTheVoiceTakesThem)
{
    using namespace vx::motion;
    // Marks a point a case leaves unchecked, as random up pins only its first value.
    constexpr float kUnchecked = -1.0f;
    struct Case
    {
        const char* name;
        int shape, direction;
        float first, middle, last;
    };
    const Case cases[] = {
        { "impulse up", shapeImpulse, directionUp, 1.0f, 0.5f * std::exp (-2.5f), 0.0f },
        { "impulse down", shapeImpulse, directionDown, 0.0f, 1.0f - 0.5f * std::exp (-2.5f), 1.0f },
        { "line up-down", shapeLine, directionUpDown, 0.0f, 1.0f, 0.0f },
        { "s-curve up", shapeSCurve, directionUp, 0.0f, 0.5f, 1.0f },
        { "random up", shapeRandom, directionUp, 0.904387f, kUnchecked, kUnchecked },
    };

    for (const auto& c : cases)
    {
        const auto points = pointsOf (MotionCurvePreview::curvePath (kPreviewBounds, c.shape, c.direction));
        // 97 samples: point 48 is the middle, x = 6 + 48 * 200 / 96 = 106, and the last lands on
        // 206.
        ASSERT_EQ (points.size(), 97u) << c.name;
        EXPECT_NEAR (points.front().x, 6.0f, 1e-4f) << c.name;
        EXPECT_NEAR (points.front().y, yOf (c.first), 1e-3f) << c.name;
        EXPECT_NEAR (points[48].x, 106.0f, 1e-4f) << c.name;
        if (c.middle != kUnchecked)
        {
            EXPECT_NEAR (points[48].y, yOf (c.middle), 1e-3f) << c.name;
        }
        EXPECT_NEAR (points.back().x, 206.0f, 1e-4f) << c.name;
        if (c.last != kUnchecked)
        {
            EXPECT_NEAR (points.back().y, yOf (c.last), 1e-3f) << c.name;
        }

        // Nothing leaves the band.
        for (const auto& p : points)
        {
            // Value 1 gives the smallest allowed y and value 0 the largest.
            EXPECT_GE (p.y, yOf (1.0f) - 1e-3f) << c.name;
            EXPECT_LE (p.y, yOf (0.0f) + 1e-3f) << c.name;
        }
    }

    // Random has a fixed seed: the same curve on every paint.
    EXPECT_EQ (pointsOf (MotionCurvePreview::curvePath (kPreviewBounds, shapeRandom, directionUp)),
               pointsOf (MotionCurvePreview::curvePath (kPreviewBounds, shapeRandom, directionUp)));
}

class MotionPreviewTest : public ::testing::Test
{
protected:
    MotionPreviewTest() { preview.setBounds (kPreviewBounds.toNearestInt()); }

    void playAt (int voice, float progress)
    {
        // The voice index is stored as given, but the progress write clamps the index to 0..1, so
        // a test passing 7 still writes inside the two voices.
        processor.engine.currentVoice = voice;
        processor.engine.voices[(size_t) juce::jlimit (0, 1, voice)].publishedProgress = progress;
        processor.engine.anyVoiceActive = true;
    }

    // Light grey pixels in one column over the well's middle rows: a playhead covers about 90 of them,
    // the curve crossing the column a handful.
    int playheadPixelsAt (const juce::Image& image, int x)
    {
        int count = 0;
        for (int y = 10; y < 100; ++y)
            count += image.getPixelAt (x, y).getBrightness() > 0.7f && image.getPixelAt (x, y).getSaturation() < 0.2f;
        return count;
    }

    KelpwickProcessor processor;
    MotionCurvePreview preview { processor };
};

TEST_F (MotionPreviewTest, TargetOffDrawsOnlyTheWellAndItsTextEvenWhileAGesturePlays)
{
    setPlain (processor.apvts, "motion.target", 0.0f);
    playAt (0, 0.5f);
    const auto image = paintOf (preview);
    // Target 0 yields no accent pixel at all: no curve and no message, even with a voice playing.
    EXPECT_EQ (accentPixelsIn (image, image.getBounds()), 0);
    EXPECT_LT (playheadPixelsAt (image, 105), 20); // at most the text crossing the column
    EXPECT_EQ (preview.inactiveModuleMessage(), "");
}

TEST_F (MotionPreviewTest, InactiveModuleMessageNamesTheTargetsModuleWhileItIsOff)
{
    struct Case
    {
        float target;
        const char* onParameter;
        float on;
        juce::String expected;
    };
    const Case cases[] = {
        { 1, "filter.on", 0, "Module Filter inactive: turn it on to hear the movement" },
        { 1, "filter.on", 1, "" },
        { 3, "gate.on", 0, "Module Gate inactive: turn it on to hear the movement" },
        { 5, "delay.on", 0, "Module Delay inactive: turn it on to hear the movement" },
        { 6, "filter.on", 0, "" }, // Volume belongs to no module
    };

    for (const auto& c : cases)
    {
        // Cases share one processor, so each sets both the target and its module's on parameter.
        setPlain (processor.apvts, "motion.target", c.target);
        setPlain (processor.apvts, c.onParameter, c.on);
        EXPECT_EQ (preview.inactiveModuleMessage(), c.expected) << c.target;

        // The message sits in the bottom 16 px of the inner area, below the curve's band.
        const auto image = paintOf (preview);
        // The strip y 90..106 holds accent pixels exactly when a message is expected.
        EXPECT_EQ (accentPixelsIn (image, { 6, 90, 200, 16 }) > 0, c.expected.isNotEmpty()) << c.target;
        // The curve is drawn in every case, with or without the message.
        EXPECT_GT (accentPixelsIn (image, { 6, 28, 200, 56 }), 0) << "the curve, target " << c.target;
    }
}

TEST_F (MotionPreviewTest, PlayheadFollowsTheCurrentVoicesProgressOnlyWhileAVoiceSounds)
{
    setPlain (processor.apvts, "motion.target", 6.0f);

    // Voice 1 has progress but no voice is active, so no playhead may show at its column.
    processor.engine.anyVoiceActive = false;
    processor.engine.voices[1].publishedProgress = 0.5f;
    EXPECT_LT (playheadPixelsAt (paintOf (preview), 105), 20);

    // Progress 0, 0.5 and 1 put the playhead at columns 5, 105 and 205.
    for (auto [progress, column] : { std::pair { 0.0f, 5 }, { 0.5f, 105 }, { 1.0f, 205 } })
    {
        playAt (1, progress);
        const auto image = paintOf (preview);
        EXPECT_GT (playheadPixelsAt (image, column), 60) << progress;
        // A column 20 px away, or 20 back near the right edge, must stay clear, so the playhead is
        // a narrow line.
        EXPECT_LT (playheadPixelsAt (image, column + 20 < 212 ? column + 20 : column - 20), 20) << progress;
    }

    playAt (7, 0.5f); // a stale or torn voice index must not read outside the two voices
    paintOf (preview);
}

//==============================================================================
TEST (MotionPanel, RowsShareTheWidthAsTheLayoutSays)
{
    KelpwickProcessor processor;
    MotionPanel panel (processor);

    panel.setSize (300, 206);
    // At 300 wide a 44 px label column leaves 256 per control; rows step 28 from y 4 and the
    // preview fills 90 to 206.
    EXPECT_EQ (panel.getTargetBox().getBounds(), juce::Rectangle<int> (44, 4, 256, 24));
    // The shape row splits 256 into box 98, gap 4, label 28 and bank 126: 44 + 98 + 4 + 28 + 126 =
    // 300.
    EXPECT_EQ (panel.getShapeBox().getBounds(), juce::Rectangle<int> (44, 32, 98, 24));
    EXPECT_EQ (panel.getDirectionLabel().getBounds(), juce::Rectangle<int> (146, 32, 28, 24));
    EXPECT_EQ (panel.getDirectionBank().getBounds(), juce::Rectangle<int> (174, 32, 126, 24));
    EXPECT_EQ (panel.getAmountSlider().getBounds(), juce::Rectangle<int> (44, 60, 256, 24));
    EXPECT_EQ (panel.getPreview().getBounds(), juce::Rectangle<int> (0, 90, 300, 116));

    // At the editor's width the three direction buttons fit in their row.
    panel.setSize (422, 206);
    auto& bank = panel.getDirectionBank();
    EXPECT_LE (bank.getButton (2)->getRight(), bank.getWidth());

    // Squeezed to nothing, nothing gets a negative size.
    panel.setSize (40, 20);
    // At 40 x 20 the layout must clamp widths at zero rather than go negative.
    EXPECT_GE (panel.getShapeBox().getWidth(), 0);
}

TEST (MotionPanel, ControlsAreBoundToTheFourMotionFields)
{
    KelpwickProcessor processor;
    MotionPanel panel (processor);

    setPlain (processor.apvts, "motion.target", 2.0f);
    setPlain (processor.apvts, "motion.shape", 4.0f);
    setPlain (processor.apvts, "motion.amount", 75.0f);
    setPlain (processor.apvts, "motion.direction", 1.0f);
    // One bank tick brings the direction buttons in line; the target box, shape box and slider are
    // read without one.
    panel.getDirectionBank().timerCallback();

    // Target 2 shows as Pitch, and shape 4 selects item index 4.
    EXPECT_EQ (panel.getTargetBox().getText(), "Pitch");
    EXPECT_EQ (panel.getShapeBox().getSelectedItemIndex(), 4);
    EXPECT_DOUBLE_EQ (panel.getAmountSlider().getValue(), 75.0);
    EXPECT_TRUE (panel.getDirectionBank().getButton (1)->getToggleState());
    EXPECT_EQ (panel.getDirectionBank().getButton (2)->getButtonText(), "UP-DN");
}

TEST (MotionPanel, DraggingTheAmountRaisesTheSharedDragCountUntilTheDragEndsOrThePanelGoes)
{
    KelpwickProcessor processor;
    const int before = vx::ui::activeSliderDrags;
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (20.0f, 10.0f);

    // Released: mouseUp ends the drag. Held: the panel is destroyed at the end of the iteration
    // with the slider still down, and the count must drop anyway.
    for (bool released : { true, false })
    {
        MotionPanel panel (processor);
        panel.setSize (422, 206);
        auto& slider = panel.getAmountSlider();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at,
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &slider, &slider, now, at, now, 1, false);
        slider.mouseDown (event);
        EXPECT_EQ (vx::ui::activeSliderDrags, before + 1);
        if (released)
        {
            slider.mouseUp (event);
            EXPECT_EQ (vx::ui::activeSliderDrags, before);
        }
    }

    // The panel that went in the middle of its drag ended the drag as it went.
    EXPECT_EQ (vx::ui::activeSliderDrags, before);
}
