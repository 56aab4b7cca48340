// What the card engine's Hebrew date must read for a civil day, worked out independently
// with @hebcal/core's conversion, month numbering and gematria.
"use strict";

const DAYS = ["ראשון", "שני", "שלישי", "רביעי", "חמישי", "שישי"];

let hebcal;
// Loads @hebcal/core (an ES module); call once before expected().
async function loadHebcal() {
  hebcal = await import("@hebcal/core");
  return hebcal;
}

// The civil day at an offset of whole days from a start, as a date input writes it.
function isoDay(startUtc, days) {
  return new Date(startUtc + days * 86400000).toISOString().slice(0, 10);
}

// The text hebDate(iso, withDay) must give.
function expected(iso, withDay) {
  const { HDate, months, gematriya } = hebcal;
  const [y, m, d] = iso.split("-").map(Number);
  const local = new Date(2000, 0, 1, 12);
  local.setFullYear(y, m - 1, d);
  const hd = new HDate(local);
  const leap = HDate.isLeapYear(hd.getFullYear());
  const names = {
    [months.NISAN]: "ניסן", [months.IYYAR]: "אייר", [months.SIVAN]: "סיוון",
    [months.TAMUZ]: "תמוז", [months.AV]: "אב", [months.ELUL]: "אלול",
    [months.TISHREI]: "תשרי", [months.CHESHVAN]: "חשוון", [months.KISLEV]: "כסלו",
    [months.TEVET]: "טבת", [months.SHVAT]: "שבט",
    [months.ADAR_I]: leap ? "אדר א׳" : "אדר", [months.ADAR_II]: "אדר ב׳",
  };
  const text = gematriya(hd.getDate()) + " ב" + names[hd.getMonth()] + " " + gematriya(hd.getFullYear() % 1000);
  if (!withDay) return text;
  const wd = hd.getDay();
  return (wd === 6 ? "בשבת קודש, " : "ביום " + DAYS[wd] + ", ") + text;
}

module.exports = { loadHebcal, isoDay, expected };
