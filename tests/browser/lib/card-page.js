// A page that holds nothing but the card engine, its style sheet and the Linux font
// faces, for drawing cards in Chromium without the program.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, "..", "..", "..");
const core = fs.readFileSync(path.join(root, "web", "engine", "core.js"), "utf8");
const fonts = fs.readFileSync(path.join(root, "web", "base", "fonts-linux.css"), "utf8");

const CARD_PAGE = `<!DOCTYPE html><html lang="he" dir="rtl"><head><meta charset="utf-8">
<style>${fonts}</style><style>html,body{margin:0;padding:0}</style><script>${core}</script>
<script>document.head.appendChild(document.createElement("style")).textContent = Core.cardCSS();</script>
</head><body><div id="host"></div></body></html>`;

// Opens that page, 1000 by 800, in browser; page.errors collects uncaught page errors.
async function openCardPage(browser) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.setContent(CARD_PAGE);
  return page;
}

module.exports = { CARD_PAGE, openCardPage };
