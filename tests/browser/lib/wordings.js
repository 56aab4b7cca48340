// The three wordings the cards are judged by, as fields laid over a blank of their type:
// the wedding's defaults, a long bar mitzvah wording and a short one of two names and a date.
"use strict";

const WORDINGS = {
  defaults: { type: "wedding", date: "2026-09-15" },
  long: {
    type: "barmitzva", date: "2026-11-24",
    top: "ויהי בישורון מלך בהתאסף ראשי עם",
    names: "יהונתן אליעזר בן-חיים כהן",
    time: "קבלת פנים בשעה 19:00 · תפילת ערבית בשעה 19:45 · ריקודים עד השעה 01:00",
    place: "באולם אחוזת השרון",
    address: "רחוב הרצל 12, קומה 3, ירושלים",
    parents: "ההורים המאושרים\nדוד ושרה כהן\nהסבים: משה ורחל לוי, אברהם ולאה כהן",
    closing: "לבירורים: 054-1234567",
  },
  short: {
    type: "general", date: "2026-06-02",
    top: "", intro: "", names: "משה ורחל", sub: "", time: "", place: "", address: "", parents: "", closing: "",
  },
};

module.exports = { WORDINGS };
