// The program stamps the files it names by day (backups, files set aside) with the local
// calendar day, YYYY-MM-DD. A suite takes the stamp from what the program wrote and checks
// it against the days its own action spanned, so that a run across midnight passes too.
"use strict";
const assert = require("node:assert/strict");

function localDay(d = new Date()) {
  const two = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// Runs fn; resolves {value: what it resolved, days: the local days from its start to its
// end, one or, across midnight, two}.
async function spanning(fn) {
  const first = localDay();
  const value = await fn();
  const last = localDay();
  return { value, days: first === last ? [first] : [first, last] };
}

// The day stamp of a name the program made, prefix + day + suffix, failing unless the
// name has that form and the day is one of days.
function stampOf(name, prefix, days, suffix = "") {
  assert.ok(typeof name === "string" && name.startsWith(prefix) && name.endsWith(suffix), `${name}: not ${prefix}<day>${suffix}`);
  const day = name.slice(prefix.length, name.length - suffix.length);
  assert.ok(days.includes(day), `${name}: stamped ${day}, not the day of the action (${days.join(" or ")})`);
  return day;
}

// The one name among names that reads prefix + day + suffix for a day of days: its day.
function onlyStamp(names, prefix, days, suffix = "") {
  const found = names.filter((n) => days.some((d) => n === prefix + d + suffix));
  assert.equal(found.length, 1, `one ${prefix}<day>${suffix} of ${days.join(" or ")} among ${names.join(", ")}`);
  return stampOf(found[0], prefix, days, suffix);
}

// The day stamp n days from the stamp day (n may be negative).
function dayFrom(day, n) {
  const d = new Date(`${day}T12:00:00`);
  d.setDate(d.getDate() + n);
  return localDay(d);
}

module.exports = { localDay, spanning, stampOf, onlyStamp, dayFrom };
