// A stand-in instance of another version of the program for the start-up suites.
"use strict";
const http = require("node:http");

// A stand-in instance of another version: serves a page with the probe's three marks
// and lets go of the port 300 ms after a quit call with its token.
function otherVersion({ token = "ab12", version = "0.9.0" } = {}) {
  const seen = [];
  const server = http.createServer((req, res) => {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      seen.push({ method: req.method, url: req.url, token: req.headers["x-token"], body });
      if (req.url === "/api/quit" && req.headers["x-token"] === token) {
        res.end('{"ok":true}\n');
        setTimeout(() => server.close(), 300);
        server.closeIdleConnections?.();
        return;
      }
      const line = token ? `var TOKEN = "${token}";` : "";
      res.end(`<html data-app="ParvexVelitrum" data-version="${version}"><script>${line}</script></html>`);
    });
  });
  server.keepAliveTimeout = 1;
  return { server, seen };
}

module.exports = { otherVersion };
