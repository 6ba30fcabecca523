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
            : DocumentWindow ("Tovi still window", juce::Colours::black, DocumentWindow::minimiseButton | DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (false);
            setContentOwned (new Face(), true);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }
    };
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        StillWindow window;
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    return 0;
}
