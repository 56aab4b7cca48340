// The hours part of the date help: where the event's hours are taken (a city of the list
// or a latitude and longitude), how Shabbat ends there, both kept in the preferences, and
// the line of EventHours under the date: Shabbat's end, candle lighting, a fast's hours,
// with the customs they follow. Nothing is sent anywhere but the program's preferences.
var HoursHelp = (function () {
  "use strict";
  var esc = Core.esc;

  function options(abroad) {
    return Zmanim.PLACES.filter(function (p) { return !!p.abroad === abroad; }).map(function (p) {
      return '<option value="' + esc(p.id) + '">' + esc(p.name) + "</option>";
    }).join("");
  }

  // The time zones for a place of coordinates: "" is the computer's own.
  function zoneOptions() {
    return Zmanim.zones().map(function (z, i) {
      return '<option value="' + (i ? esc(z) : "") + '" dir="ltr">' + (i ? "" : "אזור הזמן של המחשב: ") + esc(z) + "</option>";
    }).join("");
  }

  var HTML =
    '<div class="dh-hours">' +
    '<label for="hoursPlace">זמני השבת והחג לפי</label>' +
    '<select id="hoursPlace"><optgroup label="בארץ">' + options(false) + '</optgroup><optgroup label="בחו״ל">' +
    options(true) + '</optgroup><option value="coords">קו רוחב וקו אורך…</option></select>' +
    '<select id="hoursEnd" aria-label="צאת השבת והחג"><option value="">צאת הכוכבים</option><option value="72">72 דקות (רבנו תם)</option></select>' +
    '<span id="hoursCoords" class="dh-coords" hidden>' +
    '<input type="number" id="hoursLat" step="any" min="-90" max="90" placeholder="קו רוחב" aria-label="קו רוחב (צפון חיובי)">' +
    '<input type="number" id="hoursLon" step="any" min="-180" max="180" placeholder="קו אורך" aria-label="קו אורך (מזרח חיובי)">' +
    '<select id="hoursZone" aria-label="אזור הזמן">' + zoneOptions() + "</select>" +
    "</span>" +
    "</div>" +
    '<p id="hoursLine" class="dayline hoursline" role="status" hidden></p>';

  // The customs that the shown hours follow, said once under them, by the kinds of line.
  function customs(place, end, kinds, abroad) {
    var out = [];
    // A city abroad read by the calendar of Israel, or the other way round.
    if (!place.custom && !!place.abroad !== abroad) {
      out.push(abroad ? "הלוח שנבחר הוא של חו״ל" : "הלוח שנבחר הוא של ארץ ישראל, בלי יום טוב שני של גלויות");
    }
    if (kinds.candles) out.push("הדלקת נרות " + place.candles + " דקות לפני השקיעה" + (place.ownCandles ? " (מנהג " + place.name + ")" : " (המנהג הרווח)"));
    if (kinds.end) out.push("צאת השבת והחג " + (end === "72" ? "72 דקות אחרי השקיעה" : "כשהשמש " + Zmanim.NIGHT + " מעלות מתחת לאופק"));
    if (kinds.fast) {
      out.push("הצום מסתיים כשהשמש " + Zmanim.FAST_NIGHT + " מעלות מתחת לאופק; צום קל מתחיל בעלות השחר, כשהשמש " + Zmanim.DAWN + " מעלות מתחת לאופק");
    }
    if (place.custom) out.push(place.ownZone ? "לפי אזור הזמן " + place.zone : "לפי אזור הזמן של המחשב");
    return out.join(" · ");
  }

  // box: the element to draw in; changed(): the line must be drawn again.
  function attach(box, changed) {
    box.innerHTML = HTML;
    var $ = Base.$;
    var pref = { place: "", shabbatEnd: "" }, shownKey = null;

    function showChoice() {
      var p = Zmanim.place(pref.place);
      $("hoursPlace").value = p.custom ? "coords" : p.id;
      $("hoursCoords").hidden = !p.custom;
      if (p.custom) {
        $("hoursLat").value = String(p.lat);
        $("hoursLon").value = String(p.lon);
        var zone = p.ownZone ? p.zone : "", list = $("hoursZone");
        // A zone the list does not name (another spelling of one) is added to it.
        if (zone && ![].some.call(list.options, function (o) { return o.value === zone; })) {
          list.insertAdjacentHTML("beforeend", '<option value="' + esc(zone) + '" dir="ltr">' + esc(zone) + "</option>");
        }
        list.value = zone;
      }
      $("hoursEnd").value = pref.shabbatEnd === "72" ? "72" : "";
    }

    function store() {
      shownKey = null;
      changed();
      Base.api("/api/place", { place: pref.place || "jerusalem", shabbatEnd: pref.shabbatEnd }).catch(function (err) {
        Base.toast("השמירה לא הצליחה: " + err.message, null, true);
      });
    }

    // Coordinates are taken once both are numbers within their ranges, with the time zone
    // chosen unless it is the computer's.
    function coordsText() {
      var lat = $("hoursLat").valueAsNumber, lon = $("hoursLon").valueAsNumber, zone = $("hoursZone").value;
      if (!isFinite(lat) || !isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180) return null;
      var round = function (x) { return String(Math.round(x * 10000) / 10000); };
      return round(lat) + "," + round(lon) + (zone ? "," + zone : "");
    }

    $("hoursPlace").addEventListener("change", function () {
      if (this.value === "coords") {
        $("hoursCoords").hidden = false;
        var text = coordsText();
        if (!text) return $("hoursLat").focus();
        pref.place = text;
      } else {
        $("hoursCoords").hidden = true;
        pref.place = this.value;
      }
      store();
    });
    $("hoursCoords").addEventListener("change", function () {
      var text = coordsText();
      $("hoursLat").classList.toggle("bad", !text && $("hoursLat").value !== "");
      $("hoursLon").classList.toggle("bad", !text && $("hoursLon").value !== "");
      if (!text || text === pref.place) return;
      pref.place = text;
      store();
    });
    $("hoursEnd").addEventListener("change", function () {
      pref.shabbatEnd = this.value === "72" ? "72" : "";
      store();
    });

    // Draws the line for the invitation on screen; abroad: the calendar of abroad.
    function draw(inv, abroad) {
      var notice = Core.type(inv.type).kind === "notice";
      var key = [inv.date, inv.evening === true, inv.type, inv.time, abroad, pref.place, pref.shabbatEnd].join("|");
      if (key === shownKey) return;
      shownKey = key;
      var line = $("hoursLine");
      var list = notice || !inv.date ? [] : EventHours.lines({
        date: inv.date, evening: inv.evening === true, type: inv.type, time: inv.time,
        place: pref.place, shabbatEnd: pref.shabbatEnd, abroad: abroad
      });
      var warn = list.some(function (l) { return l.warn; });
      line.hidden = !list.length;
      line.className = "dayline hoursline" + (list.length ? (warn ? " warn" : " info") : "");
      line.innerHTML = list.map(function (l) {
        return "<span>" + (l.warn ? "⚠️ " : "🕰️ ") + esc(l.text) + "</span>";
      }).join("");
      var kinds = {};
      list.forEach(function (l) { kinds[l.kind] = true; });
      var said = list.length ? customs(Zmanim.place(pref.place), pref.shabbatEnd, kinds, abroad) : "";
      if (said) line.insertAdjacentHTML("beforeend", "<small>" + esc(said) + "</small>");
    }

    showChoice();
    return {
      draw: draw,
      ready: function (state) {
        var prefs = (state && state.prefs) || {};
        pref.place = typeof prefs.place === "string" ? prefs.place : "";
        pref.shabbatEnd = prefs.shabbatEnd === "72" ? "72" : "";
        shownKey = null;
        showChoice();
      }
    };
  }

  return { attach: attach };
})();
