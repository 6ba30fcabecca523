/*
 * Paints a preset tile from its public state fields and turns clicks, keys and accessibility
 * actions into callbacks. A mouse release, Return or Space and the accessibility press all end in
 * select(), which hands the current presetNumber to onSelect; the SAVE button goes to onSave
 * instead. Nothing here changes isActive or the slot's time: whoever owns the tile writes the
 * fields and then has to repaint it. The accessibility handlers read those fields at each query,
 * so they hold no copy that could go stale.
 */
#include "PresetMiniClock.h"

#include "ClockHand.h"
#include "engine/TimecodeCounting.h"

namespace
{
    /** The tile to assistive technology: a button whose press selects it, read
        with its number and time, and marked selected while it is active.
    */
    class TileAccessibilityHandler : public juce::AccessibilityHandler
    {
    public:
        TileAccessibilityHandler (PresetMiniClock& tileToWrap, std::function<void()> select)
            : AccessibilityHandler (
                  tileToWrap, juce::AccessibilityRole::button,
                  juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (select))),
              tile (tileToWrap)
        {
        }

        juce::String getTitle() const override { return tile.getAccessibleTitle(); }

        juce::AccessibleState getCurrentState() const override
        {
            // Selectable is set in both states, so an inactive tile still counts as something that
            // can be selected; only the active one adds the selected flag.
            const auto state = AccessibilityHandler::getCurrentState().withSelectable();
            return tile.isActive ? state.withSelected() : state;
        }

    private:
        PresetMiniClock& tile;
    };

    /** A plain button, read with a title that follows the tile's preset. */
    class SaveButtonAccessibilityHandler : public juce::AccessibilityHandler
    {
    public:
        // The press goes through triggerClick(), so it ends in the same onClick as a mouse click
        // instead of calling onSave itself.
        SaveButtonAccessibilityHandler (juce::Button& buttonToWrap, std::function<juce::String()> titleToUse)
            : AccessibilityHandler (buttonToWrap, juce::AccessibilityRole::button,
                                    juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                            [&buttonToWrap]
                                                                            { buttonToWrap.triggerClick(); })),
              title (std::move (titleToUse))
        {
        }

        juce::String getTitle() const override { return title(); }

    private:
        // A function rather than a string, because the preset number in the title changes when the
        // tile is given another preset.
        std::function<juce::String()> title;
    };
} // namespace

//==============================================================================
PresetMiniClock::SaveButton::SaveButton (const PresetMiniClock& owner) : TextButton ("SAVE"), tile (owner) {}

std::unique_ptr<juce::AccessibilityHandler> PresetMiniClock::SaveButton::createAccessibilityHandler()
{
    // The captured this stays valid because JUCE keeps the handler inside the component it
    // describes.
    return std::make_unique<SaveButtonAccessibilityHandler> (
        *this, [this] { return "Save Point IN to preset " + juce::String (tile.presetNumber); });
}

//==============================================================================
PresetMiniClock::PresetMiniClock (int presetNumberToShow) : presetNumber (presetNumberToShow), saveButton (*this)
{
    // Tab reaches the tile; a click selects it without leaving a focus ring.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    saveButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3f669c));
    saveButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));

    // Reads presetNumber at the click: the editor reuses the tile for every page.
    saveButton.onClick = [this]
    {
        if (onSave != nullptr)
            onSave (presetNumber);
    };

    addAndMakeVisible (saveButton);
}

PresetMiniClock::~PresetMiniClock() = default;

void PresetMiniClock::resized()
{
    // Starts below the time row, which ends at 78 + 19 = 97, and keeps 8 pixels free at each side.
    saveButton.setBounds (8, 104, getWidth() - 16, 24);
}

void PresetMiniClock::select()
{
    if (onSelect != nullptr)
        onSelect (presetNumber);
}

void PresetMiniClock::mouseUp (const juce::MouseEvent&) { select(); }

bool PresetMiniClock::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        select();
        return true;
    }

    // Returning false lets JUCE offer the key to the parent components.
    return false;
}

void PresetMiniClock::focusGained (FocusChangeType) { repaint(); }
void PresetMiniClock::focusLost (FocusChangeType) { repaint(); }

juce::String PresetMiniClock::getAccessibleTitle() const
{
    // The sign is tested first, so the conversion to a timecode sees no negative frame number.
    return "Preset " + juce::String (presetNumber) + ", " +
           (slotFrameNumber < 0 ? juce::String ("empty")
                                : formatTimecode (timecodeFromFrameNumber (slotFrameNumber, format), format));
}

std::unique_ptr<juce::AccessibilityHandler> PresetMiniClock::createAccessibilityHandler()
{
    return std::make_unique<TileAccessibilityHandler> (*this, [this] { select(); });
}

void PresetMiniClock::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The one-pixel inset leaves room for the outline; jmax keeps the size from going negative on
    // a tile narrower or lower than 2 pixels.
    const juce::Rectangle<float> frame (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));
    const auto cx = w * 0.5;
    const auto cy = 48.0;
    const auto fcx = (float) cx;
    const juce::Font boldFont (12.0f, juce::Font::bold);

    g.setColour (juce::Colour (isActive ? 0xff385d88 : 0xff192848));
    g.fillRoundedRectangle (frame, 11.0f);

    g.setColour (juce::Colour (isActive ? 0xffffbe3e : 0xff466a8d));
    g.drawRoundedRectangle (frame, 11.0f, isActive ? 2.5f : 1.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (boldFont);
    g.drawText ("P" + juce::String (presetNumber),
                juce::Rectangle<float> (5.0f, 3.0f, (float) (w - 10), 18.0f),
                juce::Justification::centred,
                true);

    g.setColour (juce::Colour (0xffffba4a));
    g.fillEllipse (fcx - 25.0f, 23.0f, 50.0f, 50.0f);

    g.setColour (juce::Colour (0xff0e1a34));
    g.fillEllipse (fcx - 22.0f, 26.0f, 44.0f, 44.0f);

    g.setColour (juce::Colour (0xff8bafcd));

    for (int k = 0; k < 12; ++k)
    {
        // Subtracting a quarter turn puts k = 0 at twelve o'clock, since angle 0 points right and
        // y grows downwards: k = 0 gives sin = -1, a mark from y = 30 to y = 27.
        const auto angle = k * juce::MathConstants<double>::twoPi / 12.0 - juce::MathConstants<double>::halfPi;
        const auto c = std::cos (angle);
        const auto s = std::sin (angle);
        g.drawLine ((float) (cx + 18.0 * c), (float) (cy + 18.0 * s),
                    (float) (cx + 21.0 * c), (float) (cy + 21.0 * s),
                    1.0f);
    }

    if (slotFrameNumber < 0)
    {
        g.setColour (juce::Colour (0xff879eb4));
        g.setFont (juce::Font (12.0f));
        g.drawText ("EMPTY", juce::Rectangle<float> (4.0f, 78.0f, (float)(w - 8), 19.0f), juce::Justification::centred,
                    true);
    }
    else
    {
        const auto time = timecodeFromFrameNumber (slotFrameNumber, format);

        // Minutes carry the hour hand on between hours: 13:30 gives (1 + 0.5) / 12 = 0.125, an
        // eighth of a turn. The lengths 11 and 17 stay inside the marks, which begin at 18.
        drawClockHand (g, cx, cy, ((time.hours % 12) + time.minutes / 60.0) / 12.0, 11.0, juce::Colour (0xffff9430),
                       3.0f);
        drawClockHand (g, cx, cy, (time.minutes + time.seconds / 60.0) / 60.0, 17.0, juce::Colour (0xff53ddef), 2.0f);

        g.setColour (juce::Colour (0xffffd657));
        g.setFont (boldFont);
        g.drawFittedText (formatTimecode (time, format), 4, 78, w - 8, 19, juce::Justification::centred, 1);
    }

    // Only keyboard focus draws this: a click selects without taking focus.
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (frame.reduced (3.5f), 8.0f, 1.5f);
    }
}
