// The train-held lamp and the departure countdown lamps of a station stop.
#include "cab/countdown.h"

#include "core/numeric.h"

namespace railcab {

namespace {

/// Lit within (above, upTo], both in ms.
inline bool inWindow(int32_t countdown, int32_t above, int32_t upTo) {
    return countdown > above && countdown <= upTo;
}

}  // namespace

void runCountdownStage(PluginState& s, Frame& f) {
    const bool underAtc = s.trainSystem == SYSTEM_ATC;
    // The train-held lamp follows the hold of the previous frame.
    lightIf(f.panel, PANEL_TRAINHELD,
            underAtc && s.CountdownLightState != CountdownLight_Off && s.TrainHoldLit == TrainHeld_ON);
    // While ATC allows less than 15 km/h ahead the train may not leave: the count stays full.
    if (s.atcAdvanceSpeed < 15.0f && s.CountdownLightState != CountdownLight_Disabled) [[unlikely]] {
        s.Countdown = 15000;
        s.TrainHoldLit = TrainHeld_ON;
    } else {
        s.TrainHoldLit = TrainHeld_OFF;
    }
    const bool running = s.CountdownLightState != CountdownLight_Off;
    if (running) {
        if (s.Countdown <= 5000 && s.CountdownLightState == CountdownLight_Normal) {
            s.CountdownLightState = CountdownLight_Flash;
            s.Countdown = satSub(s.Countdown, f.dt);
            if (underAtc) s.PlayDepart = 1;
        } else {
            s.Countdown = satSub(s.Countdown, f.dt);
        }
    }
    if (underAtc && running) {
        int32_t* panel = f.panel;
        const int32_t c = s.Countdown;
        const bool held = s.TrainHoldLit == TrainHeld_ON;
        // Only the last two lamps flash: the blink phase is worked out only while one is due.
        const bool blink = c > 0 && c <= 4999 && blinkLit(f.time);
        lightIf(panel, PANEL_COUNTDOWN_60, held);
        lightIf(panel, PANEL_COUNTDOWN_20, !held && c > 19999);
        lightIf(panel, PANEL_COUNTDOWN_17, !held && inWindow(c, 14000, 19999));
        lightIf(panel, PANEL_COUNTDOWN_14, inWindow(c, 11000, 13999));
        lightIf(panel, PANEL_COUNTDOWN_11, inWindow(c, 8000, 10999));
        lightIf(panel, PANEL_COUNTDOWN_08, inWindow(c, 5000, 7999));
        lightIf(panel, PANEL_COUNTDOWN_05, blink && inWindow(c, 3000, 4999));
        lightIf(panel, PANEL_COUNTDOWN_03, blink && inWindow(c, 0, 2999));
    }
    lightIf(f.panel, PANEL_DMI_DOORS, s.CountdownLightState == CountdownLight_Flash);
}

}  // namespace railcab
