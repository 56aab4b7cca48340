// When the sun stands at a given angle below the horizon on a civil day at a place: NOAA's
// solar calculation (the sun's mean longitude and anomaly, its declination and the equation
// of time, after Meeus), with the time of the event found by two refinements from noon.
// Times are UTC milliseconds; null where the sun never reaches the angle that day (near
// the poles). Loaded inline by the editor page, and by Node for tests.
var Sun = (function () {
  "use strict";

  var RAD = Math.PI / 180;

  // The sun's declination (degrees) and the equation of time (minutes) at a Julian day.
  function position(jd) {
    var t = (jd - 2451545) / 36525;
    var l0 = (280.46646 + t * (36000.76983 + t * 0.0003032)) % 360;
    var m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    var e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    var c = Math.sin(m * RAD) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
      Math.sin(2 * m * RAD) * (0.019993 - 0.000101 * t) + Math.sin(3 * m * RAD) * 0.000289;
    var omega = 125.04 - 1934.136 * t;
    var lambda = l0 + c - 0.00569 - 0.00478 * Math.sin(omega * RAD);
    var eps0 = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
    var eps = eps0 + 0.00256 * Math.cos(omega * RAD);
    var decl = Math.asin(Math.sin(eps * RAD) * Math.sin(lambda * RAD)) / RAD;
    var y = Math.pow(Math.tan(eps * RAD / 2), 2);
    var eqTime = 4 / RAD * (y * Math.sin(2 * l0 * RAD) - 2 * e * Math.sin(m * RAD) +
      4 * e * y * Math.sin(m * RAD) * Math.cos(2 * l0 * RAD) - 0.5 * y * y * Math.sin(4 * l0 * RAD) -
      1.25 * e * e * Math.sin(2 * m * RAD));
    return { decl: decl, eqTime: eqTime };
  }

  // Minutes after 0h UTC of the day at Julian day jd0 (its midnight) when the sun's centre
  // is `zenith` degrees from the zenith, in the morning (rising) or the evening.
  function minutesUtc(jd0, lat, lon, zenith, rising) {
    var at = 720 - 4 * lon; // a first guess: local noon
    for (var i = 0; i < 3; i++) {
      var p = position(jd0 + at / 1440);
      var cosH = (Math.cos(zenith * RAD) - Math.sin(lat * RAD) * Math.sin(p.decl * RAD)) /
        (Math.cos(lat * RAD) * Math.cos(p.decl * RAD));
      if (cosH < -1 || cosH > 1) return null;
      var h = Math.acos(cosH) / RAD;
      at = 720 - 4 * (lon + (rising ? h : -h)) - p.eqTime;
    }
    return at;
  }

  // The moment on civil day `day` (days since 1970-01-01) at latitude `lat` and longitude
  // `lon` (degrees, north and east positive) when the sun is `below` degrees under the
  // horizon, in the morning when rising is true, else in the evening. Sunset is the upper
  // edge touching the horizon at sea level: 0.833 degrees (refraction and the half disc).
  function at(day, lat, lon, below, rising) {
    var min = minutesUtc(day + 2440587.5, lat, lon, 90 + below, rising === true);
    return min === null ? null : Math.round((day * 1440 + min) * 60000);
  }

  return { at: at, SUNSET: 0.833 };
})();
if (typeof module === "object" && module && module.exports) module.exports = Sun;
