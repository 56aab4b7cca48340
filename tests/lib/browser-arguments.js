// The browser's command lines the program gives (tests/lib/browser-arguments.json, which
// the unit tests read too), with the values of one run filled in.
"use strict";
const LISTS = require("./browser-arguments.json");

// kind: "pdf", "png" or "window"; values: {profile, partial, url, width, height}; root:
// whether --no-sandbox comes first. Fails for a value the list names and values lack.
function browserArguments(kind, values, root = false) {
  const args = LISTS[kind].map((a) =>
    a.replace(/\{(\w+)\}/g, (_, name) => {
      if (values[name] === undefined) throw new Error(`no ${name} for the ${kind} arguments`);
      return String(values[name]);
    }),
  );
  return root ? ["--no-sandbox", ...args] : args;
}

module.exports = { browserArguments };
