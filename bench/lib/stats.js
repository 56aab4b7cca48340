// Measuring helpers shared by the benchmarks.
"use strict";

// The middle value; for an even count, the mean of the two middle values.
function median(xs) {
  if (!xs.length) throw new Error("median of no values");
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// Starts a stopwatch on the monotonic clock; the function it returns gives the
// milliseconds since then.
function stopwatch() {
  const t0 = process.hrtime.bigint();
  return () => Number(process.hrtime.bigint() - t0) / 1e6;
}

module.exports = { median, stopwatch };
