// Print: the charts at the paper's width, every listed event. `resize(width)` sets the page for
// paper and gives back what sets it for the screen again.
import { body } from "./env.js";

export function followPrinting(resize) {
  let before = null;
  window.addEventListener("beforeprint", () => {
    body.classList.add("printing");
    before = resize(1000);
  });
  window.addEventListener("afterprint", () => {
    body.classList.remove("printing");
    if (before) before();
  });
}
