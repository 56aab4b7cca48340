// What the date help must say of a civil day, worked out with the independent calendar of
// @hebcal/core: its holidays, fasts, Omer count and weekly portions for Israel or abroad.
// Each day comes out as one key text, and dayKey writes the engine's facts the same way,
// so a disagreement shows as two short texts side by side.
"use strict";

// Hebcal's English month names, as the engine names the month of a Rosh Chodesh.
const MONTHS = {
  Cheshvan: "חשוון", Kislev: "כסלו", Tevet: "טבת", "Sh'vat": "שבט", Adar: "אדר", "Adar I": "אדר א׳",
  "Adar II": "אדר ב׳", Nisan: "ניסן", Iyyar: "אייר", Sivan: "סיוון", Tamuz: "תמוז", Av: "אב", Elul: "אלול",
};
// Hebcal's public fasts by the start of their description.
const FASTS = [
  ["Tzom Gedaliah", "צום גדליה"], ["Asara B'Tevet", "עשרה בטבת"], ["Ta'anit Esther", "תענית אסתר"],
  ["Tzom Tammuz", "שבעה עשר בתמוז"], ["Tish'a B'Av", "תשעה באב"],
];

// The engine's name of the public fast that a hebcal event is, or "".
function publicFast(hebcal, ev) {
  const { flags } = hebcal;
  const fast = FASTS.find(([en]) => ev.getDesc().startsWith(en));
  return fast && ev.getFlags() & (flags.MINOR_FAST | flags.MAJOR_FAST) ? fast[1] : "";
}

function isoOfDate(d) {
  return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((x, i) => String(x).padStart(i ? 2 : 4, "0")).join("-");
}

// The key of one day: Shabbat, Yom Tov, Chol HaMoed, Rosh Chodesh month, Chanukah day,
// Purim, Shushan Purim, fast, Omer day, Three Weeks, portion indices.
function key(k) {
  return [k.shabbat ? "shabbat" : "", k.yomTov ? "tov" : "", k.cholHamoed ? "moed" : "", k.roshChodesh || "",
    k.chanukah || "", k.purim ? "purim" : "", k.shushanPurim ? "shushan" : "", k.fast || "", k.omer || "",
    k.threeWeeks ? "3w" : "", (k.portion || []).join("+")].join("|");
}

// The engine's facts of a day (HebrewCalendar.dayFacts) as a key.
function dayKey(f) {
  if (!f) return "none";
  return key({ ...f, fast: f.fast.replace(/ \(.*\)$/, ""), portion: f.portion && f.portion.index });
}

// The keys of every civil day from startIso up to and excluding endIso, by hebcal.
function referenceKeys(hebcal, startIso, endIso, il) {
  const { HebrewCalendar, HDate, flags, months, parshiot } = hebcal;
  const [sy, sm, sd] = startIso.split("-").map(Number);
  const [ey, em, ed] = endIso.split("-").map(Number);
  const start = new Date(sy, sm - 1, sd), end = new Date(ey, em - 1, ed - 1);
  const days = new Map();
  for (let d = new Date(start); d <= end; d.setDate(d.getDate() + 1)) {
    const hd = new HDate(d), y = hd.getFullYear();
    // The Three Weeks end with the fast of 9 Av, on the Sunday after when 9 Av is a Shabbat.
    const tammuz17 = new HDate(17, months.TAMUZ, y).abs(), av9 = new HDate(9, months.AV, y);
    const fastEnd = av9.abs() + (av9.getDay() === 6 ? 1 : 0);
    days.set(isoOfDate(d), { shabbat: hd.getDay() === 6, threeWeeks: hd.abs() >= tammuz17 && hd.abs() <= fastEnd });
  }
  const events = HebrewCalendar.calendar({ start, end, il, sedrot: true, omer: true });
  for (const ev of events) {
    const k = days.get(isoOfDate(ev.getDate().greg()));
    if (!k) continue;
    const fl = ev.getFlags(), desc = ev.getDesc();
    if (fl & flags.CHAG) k.yomTov = true;
    if (fl & flags.CHOL_HAMOED) k.cholHamoed = true;
    if (fl & flags.ROSH_CHODESH) k.roshChodesh = MONTHS[desc.replace("Rosh Chodesh ", "")];
    let m = /^Chanukah: (\d) Candles$/.exec(desc);
    if (m) k.chanukah = Number(m[1]) - 1;
    if (desc === "Chanukah: 8th Day") k.chanukah = 8;
    if (desc === "Purim") k.purim = true;
    if (desc === "Shushan Purim") k.shushanPurim = true;
    const fast = publicFast(hebcal, ev);
    if (fast) k.fast = fast;
    if (fl & flags.OMER_COUNT) k.omer = ev.omer;
    if (fl & flags.PARSHA_HASHAVUA) k.portion = ev.parsha.map((p) => parshiot.indexOf(p));
  }
  const out = new Map();
  for (const [iso, k] of days) out.set(iso, key(k));
  return out;
}

module.exports = { dayKey, referenceKeys, publicFast, isoOfDate };
