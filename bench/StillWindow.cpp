// A JUCE window of the application's size and kind that paints once and never
// again: what JUCE itself costs with a window open, beside which
// scripts/measure-window-cpu.sh sets the application's figures.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    class Face : public juce::Component
    {
    public:
        Face()
        {
            setOpaque (true);
            setSize (900, 500);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0c132a)); }
    };

    class StillWindow : public juce::DocumentWindow
    {
    public:
        StillWindow()
            : DocumentWindow ("Tovi still window", juce::Colours::black,
                              DocumentWindow::minimiseButton | DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (false);
            setContentOwned (new Face(), true);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::quit(); }
    };
} // namespace

class StillWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tovi still window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (const juce::String&) override { window = std::make_unique<StillWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<StillWindow> window;
};

START_JUCE_APPLICATION (StillWindowApplication)
