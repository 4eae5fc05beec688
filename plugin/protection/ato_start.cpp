// The ATO start: two buttons held until the start timer runs out.
#include "protection/ato_start.h"

#include "core/numeric.h"

namespace railcab {

void runAtoStartStage(PluginState& s, Frame& f) {
    if (s.ATOREADYState == ATOSTART_3) [[unlikely]] {
        // Both buttons held: the ATO powers, and the timer runs at twice the frame time.
        s.atoState = ATO_ACCELERATE;
        s.ATOSTARTERTIMER = satSub(s.ATOSTARTERTIMER, f.dt);
        if (s.ATOSTARTERTIMER <= 0) {
            s.ATOREADYState = ATOSTART_4;
            s.PlayCLICK3 = 1;
            s.ATOSTARTERTIMER = 5000;
            s.tascEnabled = 1;
        }
        s.ATOSTARTERTIMER = satSub(s.ATOSTARTERTIMER, f.dt);
    }
    // A button let go early: back to idle with a jolt; the timer keeps what is left.
    if (s.ATOREADYState == ATOSTART_1 && s.atoState != ATO_DISABLED) [[unlikely]] {
        s.atoState = ATO_IDLE;
        s.ATOREADYState = ATOREADY;
        s.PlayJOLT = 1;
    }
}

}  // namespace railcab
