// A small reader for the engine's own HTML and SVG text: elements with their attributes
// and children, text as strings. It knows only what the engine writes (no comments, no
// unquoted attributes); "br" is the one void element, "/>" closes an SVG element.
"use strict";

function parse(html) {
  const root = { tag: "#root", attrs: {}, children: [] };
  const stack = [root];
  const re = /<(\/?)([a-zA-Z][\w-]*)((?:\s+[\w:-]+="[^"]*")*)\s*(\/?)>|([^<]+)/g;
  let m;
  let at = 0;
  while ((m = re.exec(html))) {
    if (m.index !== at) throw new Error("unreadable markup at " + at + ": " + html.slice(at, at + 40));
    at = re.lastIndex;
    const top = stack[stack.length - 1];
    if (m[5] !== undefined) {
      top.children.push(m[5]);
      continue;
    }
    const [, close, tag, attrText, selfClose] = m;
    if (close) {
      if (top.tag !== tag) throw new Error(`</${tag}> closes <${top.tag}>`);
      stack.pop();
      continue;
    }
    const attrs = {};
    for (const a of attrText.matchAll(/([\w:-]+)="([^"]*)"/g)) attrs[a[1]] = a[2];
    const el = { tag, attrs, children: [] };
    top.children.push(el);
    if (!selfClose && tag !== "br") stack.push(el);
  }
  if (at !== html.length) throw new Error("unreadable markup at " + at);
  if (stack.length !== 1) throw new Error("unclosed <" + stack[stack.length - 1].tag + ">");
  return root;
}

const elements = (node) => node.children.filter((c) => typeof c !== "string");
const classes = (el) => (el.attrs.class || "").split(/\s+/).filter(Boolean);
const hasClass = (el, c) => classes(el).includes(c);

// Every element below node, depth first, in document order.
function all(node, out = []) {
  for (const c of elements(node)) {
    out.push(c);
    all(c, out);
  }
  return out;
}

// The markup of a node's children, written back (attributes as parsed).
function inner(node) {
  return node.children
    .map((c) => {
      if (typeof c === "string") return c;
      const a = Object.entries(c.attrs).map(([k, v]) => ` ${k}="${v}"`).join("");
      return c.tag === "br" ? "<br>" : `<${c.tag}${a}>${inner(c)}</${c.tag}>`;
    })
    .join("");
}

// A style attribute as an ordered list of [property, value] pairs.
function styleList(s) {
  const out = [];
  let depth = 0;
  let quote = "";
  let cur = "";
  for (const ch of s || "") {
    if (quote) {
      if (ch === quote) quote = "";
    } else if (ch === "'" || ch === '"') quote = ch;
    else if (ch === "(") depth++;
    else if (ch === ")") depth--;
    else if (ch === ";" && depth === 0) {
      if (cur.trim()) out.push(cur);
      cur = "";
      continue;
    }
    cur += ch;
  }
  if (cur.trim()) out.push(cur);
  return out.map((d) => {
    const i = d.indexOf(":");
    return [d.slice(0, i).trim(), d.slice(i + 1).trim()];
  });
}

const style = (el) => Object.fromEntries(styleList(el.attrs.style));

module.exports = { parse, elements, classes, hasClass, all, inner, styleList, style };
