// The driver's hands: the keyboard and the desk's buttons on the handles, the plug-in's keys and
// the host's controls.
import { act, cab } from "./cab_context.js";
import { setPaused, stepOne, views } from "./cab_drive.js";
import { ACT, STATE } from "./cab_layout.js";

// The plug-in's keys by their codes, each on a keyboard key and a button. A key goes down when
// the keyboard key or the button is pressed and up when it is let go, as a host reports it.
// The button's tooltip is the plug-in's own word on the key.
export const PLUGIN_KEYS = [
  { code: 2, key: "m", label: "Master switch" },
  { code: 6, key: "e", label: "Mode ▲" },
  { code: 5, key: "d", label: "Mode ▼" },
  { code: 0, key: "t", label: "Controller key" },
  { code: 10, key: "1", label: "ATO start 1" },
  { code: 13, key: "2", label: "ATO start 2" },
  { code: 9, key: "u", label: "PA" },
  { code: 11, key: "v", label: "Air cond." },
  { code: 12, key: "l", label: "Cab light" },
];
// The host's own controls: the handles, the horn, the doors, the ATO start helper, the clock.
export const HOST_KEYS = {
  z: "powerUp",
  a: "powerDown",
  ".": "brakeUp",
  ",": "brakeDown",
  "/": "emergency",
  arrowup: "reverserForward",
  arrowdown: "reverserBackward",
  h: "horn",
  o: "doorsOpen",
  c: "doorsClose",
  s: "atoStart",
  p: "pause",
  n: "step",
};
export function hostControl(what) {
  if (!cab.drive) return;
  const { state } = views();
  const power = state[STATE.driverPower],
    brake = state[STATE.driverBrake],
    rev = state[STATE.driverReverser];
  const pending = cab.drive.pending || (cab.drive.pending = {});
  // Handles moved twice between two frames move on from where the first move left them.
  const p = pending.power ?? power,
    b = pending.brake ?? brake,
    r = pending.reverser ?? rev;
  const maxPower = state[STATE.powerNotches],
    emergency = state[STATE.emergencyNotch];
  switch (what) {
    case "powerUp":
      if (p < maxPower) act(ACT.power, (pending.power = p + 1));
      break;
    case "powerDown":
      if (p > 0) act(ACT.power, (pending.power = p - 1));
      break;
    case "brakeUp":
      if (b < emergency) act(ACT.brake, (pending.brake = b + 1));
      break;
    case "brakeDown":
      if (b > 0) act(ACT.brake, (pending.brake = b - 1));
      break;
    case "emergency":
      if (b !== emergency) act(ACT.brake, (pending.brake = emergency));
      break;
    case "reverserForward":
      if (r < 1) act(ACT.reverser, (pending.reverser = r + 1));
      break;
    case "reverserBackward":
      if (r > -1) act(ACT.reverser, (pending.reverser = r - 1));
      break;
    case "horn":
      act(ACT.horn, 1);
      break;
    case "doorsOpen":
      act(ACT.doorsOpen, 0);
      break;
    case "doorsClose":
      act(ACT.doorsClose, 0);
      break;
    case "atoStart":
      act(ACT.atoStart, 0);
      break;
    case "pause":
      setPaused(!cab.drive.paused);
      break;
    case "step":
      stepOne();
      break;
  }
}

export function pluginKey(k, down) {
  if (!cab.drive) return;
  if (down === cab.drive.held.has(k.code)) return;
  if (down) cab.drive.held.add(k.code);
  else cab.drive.held.delete(k.code);
  act(down ? ACT.keyDown : ACT.keyUp, k.code);
  cab.el.keyButtons.get(k.code).classList.toggle("cab-held", down);
}

export function releaseHeld() {
  if (!cab.drive) return;
  for (const code of [...cab.drive.held])
    pluginKey(
      PLUGIN_KEYS.find((k) => k.code === code),
      false,
    );
}

export function typing(target) {
  return target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName));
}

export function onKey(e, down) {
  if (!cab.drive || e.ctrlKey || e.metaKey || e.altKey || typing(e.target)) return;
  const key = e.key.toLowerCase();
  const k = PLUGIN_KEYS.find((p) => p.key === key);
  if (k) {
    e.preventDefault();
    if (!e.repeat) pluginKey(k, down);
  } else if (HOST_KEYS[key]) {
    e.preventDefault();
    if (down && !e.repeat) hostControl(HOST_KEYS[key]);
  }
}
