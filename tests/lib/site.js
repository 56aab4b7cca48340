// A stand-in for the maker's site on loopback: a CA and a certificate for localhost made
// with openssl when the suite starts, and a Node HTTPS server on port 47925, where the
// program built as velitrum-test-site looks for its update and announcement files. The
// test sets what each path answers; the site records every request it gets.
"use strict";
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const https = require("node:https");
const os = require("node:os");
const path = require("node:path");

const SITE_PORT = 47925;
const SITE = `https://localhost:${SITE_PORT}/`;
const VERSION_PATH = "/apps/velitrum/version.json";
const ADS_PATH = "/apps/velitrum/ads.json";
const TEST_SITE_BIN =
  process.env.VELITRUM_TEST_SITE_BIN || path.join(__dirname, "..", "..", "build", "velitrum-test-site");

// A CA of its own (ca.pem) and, signed by it, a certificate for localhost and 127.0.0.1
// (site.pem, site.key), made in dir.
function makeCertificates(dir) {
  const openssl = (...args) => execFileSync("openssl", args, { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  openssl("req", "-x509", ...ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Velitrum test CA",
    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign");
  openssl("req", ...ec, "-keyout", "site.key", "-out", "site.csr", "-subj", "/CN=localhost");
  fs.writeFileSync(
    path.join(dir, "site.ext"),
    "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n" +
      "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n",
  );
  openssl("x509", "-req", "-in", "site.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "site.pem", "-days", "2", "-extfile", "site.ext");
  return { ca: path.join(dir, "ca.pem"), key: path.join(dir, "site.key"), cert: path.join(dir, "site.pem") };
}

// Starts the site. site.files maps a path to its answer: a text (status 200) or a
// function (req, res) that answers by itself, or never; other paths get 404.
// site.requests lists {method, path, headers, body} of every request; site.ca is the CA
// file to hand the program as SSL_CERT_FILE.
async function startSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velitrum-site-"));
  const certs = makeCertificates(dir);
  const site = {
    ca: certs.ca,
    files: {},
    requests: [],
    reset() {
      this.files = {};
      this.requests = [];
    },
    // How many requests asked for p.
    count(p) {
      return this.requests.filter((r) => r.path === p).length;
    },
  };
  const server = https.createServer(
    { key: fs.readFileSync(certs.key), cert: fs.readFileSync(certs.cert) },
    (req, res) => {
      res.on("error", () => {}); // a client that stops reading (the 1 MiB limit)
      let body = "";
      req.on("data", (d) => (body += d));
      req.on("end", () => {
        site.requests.push({ method: req.method, path: req.url, headers: req.headers, body });
        const answer = site.files[req.url];
        if (typeof answer === "function") return answer(req, res);
        if (answer === undefined) {
          res.writeHead(404);
          return res.end();
        }
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(answer);
      });
    },
  );
  server.on("tlsClientError", () => {}); // a client that refuses the certificate
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(SITE_PORT, "127.0.0.1", resolve);
  });
  site.close = async () => {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return site;
}

module.exports = { startSite, SITE, SITE_PORT, VERSION_PATH, ADS_PATH, TEST_SITE_BIN };
