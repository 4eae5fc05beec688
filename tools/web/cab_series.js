// The desk's chart data, kept cheap on a long drive.

// Every other point of the oldest half, the newer half whole.
export function thinOldestHalf(a) {
  const half = a.length >> 1;
  return a.filter((_, i) => i >= half || i % 2 === 0);
}
