// The date help under the editor's date field: the evening switch, the line that says what
// the chosen day is (a warning for the types that avoid such days), the Israel / abroad
// setting kept in the preferences, the hours of the day where the event is (HoursHelp),
// and for the celebrations that follow a birth the date proposed from the birth date. It
// fills nothing by itself: a proposal becomes the date only when the user chooses it. The
// calendar's rules are HebrewCalendar's.
var DateHelp = (function () {
  "use strict";
  var $ = Base.$;
  var esc = Core.esc;

  // What the proposal is the date of, by type.
  var FOLLOWS_BIRTH = {
    brit: "מועד הברית",
    pidyon: "מועד פדיון הבן",
    chalake: "מועד החלאקה",
    tefilin: "מועד הנחת התפילין",
    barmitzva: "מועד הבר מצווה"
  };

  var HTML =
    '<div class="dh-bar">' +
    '<button type="button" id="evening" class="switch" role="switch" aria-checked="false">האירוע אחרי השקיעה</button>' +
    '<div id="calPlace" class="seg" role="radiogroup" aria-label="לוח השנה">' +
    '<button type="button" role="radio" tabindex="-1" data-place="il">בארץ</button><button type="button" role="radio" tabindex="-1" data-place="abroad">בחו״ל</button>' +
    "</div></div>" +
    '<p id="dayLine" class="dayline" role="status" hidden></p>' +
    '<div id="hoursHelp" class="dh-hoursbox"></div>' +
    '<div id="birthBox" class="birthbox"></div>';

  // The birth date's block, there only for the types that follow a birth.
  var BIRTH =
    '<div class="f"><label for="birth"><span id="birthFor"></span> <small>לפי תאריך הלידה</small></label>' +
    '<div class="dh-birth"><input type="date" id="birth" aria-label="תאריך הלידה">' +
    '<label class="check"><input type="checkbox" id="birthEve">הלידה אחרי השקיעה</label></div></div>' +
    '<div id="proposals" class="props"></div>';

  function setOn(el, on, attr) {
    el.setAttribute(attr, on ? "true" : "false");
    el.classList.toggle("on", on);
  }

  // Returns {dateHelpDrawn(), ready(state)}: told after every redraw, and of the start-up state.
  function start(ctx) {
    var box = $("dateHelp");
    box.innerHTML = HTML;
    var abroad = false, shownKey = null, births = $("birthBox");
    // The hours of Shabbat, Yom Tov and fasts where the event is (hours-help.js).
    var hours = HoursHelp.attach($("hoursHelp"), function () { refresh(); });

    function proposalsHTML(inv) {
      if (!inv.birth) return "";
      var list = HebrewCalendar.proposals(inv.type, String(inv.birth), inv.birthEve === true, abroad);
      if (!list) return '<p class="prop-none">אין הצעה לתאריך הלידה הזה.</p>';
      // An event after sunset on the proposed Hebrew day is held on the civil day before it.
      var evening = inv.evening === true;
      return list.map(function (p) {
        var fill = evening ? HebrewCalendar.isoOf(HebrewCalendar.dayOf(p.iso) - 1) : p.iso, chosen = fill === inv.date;
        return '<div class="prop' + (chosen ? " on" : "") + '"><div><b>' + esc(p.what) + ":</b> " +
          esc(Core.hebDate(fill, true, evening)) + " · " + esc(Core.gregDate(fill)) +
          (p.note ? "<small>" + esc(p.note) + "</small>" : "") + "</div>" +
          '<button type="button" class="btn' + (chosen ? "" : " btn--gold") + '" data-iso="' + esc(fill) + '"' + (chosen ? " disabled" : "") + ">" +
          (chosen ? "✓ נקבע" : "לקבוע תאריך זה") + "</button></div>";
      }).join("");
    }

    function refresh() {
      var inv = ctx.inv;
      if (inv.date) $("dateText").placeholder = Core.hebDate(inv.date, true, inv.evening === true);
      hours.draw(inv, abroad);
      var key = [inv.date, inv.evening === true, inv.type, abroad, inv.birth, inv.birthEve === true].join("|");
      if (key === shownKey) return;
      shownKey = key;
      setOn($("evening"), inv.evening === true, "aria-checked");
      // A radio group: the chosen place is its one Tab stop.
      [].forEach.call($("calPlace").children, function (b) {
        var on = (b.getAttribute("data-place") === "abroad") === abroad;
        setOn(b, on, "aria-checked");
        b.tabIndex = on ? 0 : -1;
      });

      var line = $("dayLine");
      var day = inv.date ? HebrewCalendar.dayLine(inv.date, { type: inv.type, abroad: abroad, evening: inv.evening === true }) : null;
      line.hidden = !day;
      line.className = "dayline" + (day ? (day.warn ? " warn" : " info") : "");
      line.textContent = day ? (day.warn ? "⚠️ שימו לב: " : "📅 ") + day.text : "";

      var what = FOLLOWS_BIRTH[inv.type];
      if (!what) {
        births.textContent = "";
        return;
      }
      if (!$("birth")) births.innerHTML = BIRTH;
      $("birthFor").textContent = what;
      var birth = inv.birth ? String(inv.birth) : "";
      if ($("birth").value !== birth) $("birth").value = birth;
      $("birthEve").checked = inv.birthEve === true;
      $("proposals").innerHTML = proposalsHTML(inv);
    }

    $("evening").addEventListener("click", function () {
      var on = this.getAttribute("aria-checked") !== "true";
      ctx.step("", function () { ctx.inv.evening = on; });
      ctx.edited();
    });
    Base.radioKeys($("calPlace"));
    $("calPlace").addEventListener("click", function (e) {
      var b = e.target.closest("[data-place]");
      if (!b || (b.getAttribute("data-place") === "abroad") === abroad) return;
      abroad = !abroad;
      shownKey = null;
      refresh();
      Base.api("/api/abroad", { abroad: abroad }).catch(function (err) {
        Base.toast("השמירה לא הצליחה: " + err.message, null, true);
      });
    });
    births.addEventListener("input", function (e) {
      if (e.target.id !== "birth") return;
      var v = e.target.value;
      ctx.step("birth", function () { ctx.inv.birth = v; });
      ctx.edited();
    });
    births.addEventListener("change", function (e) {
      if (e.target.id !== "birthEve") return;
      var on = e.target.checked;
      ctx.step("", function () { ctx.inv.birthEve = on; });
      ctx.edited();
    });
    births.addEventListener("click", function (e) {
      var b = e.target.closest("[data-iso]");
      if (!b) return;
      var iso = b.getAttribute("data-iso");
      ctx.step("", function () { ctx.inv.date = iso; });
      ctx.fill();
      ctx.persist();
    });

    return {
      dateHelpDrawn: refresh,
      ready: function (state) {
        abroad = !!(state && state.prefs && state.prefs.abroad === true);
        hours.ready(state);
        shownKey = null;
      }
    };
  }

  return { start: start };
})();
