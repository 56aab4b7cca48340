'use strict';
// The card engine's catalogue: the tables, the lookups with their fallbacks, the
// HTML escaping, and the making and retyping of an invitation record.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const file = path.join(root, 'web', 'engine', 'core.js');
const Core = require(file);

const FIELDS = ['top', 'intro', 'names', 'sub', 'time', 'parents', 'closing'];
const codePoints = (s) => Array.from(s, (c) => c.codePointAt(0));

test('script frame', async (t) => {
  const src = fs.readFileSync(file, 'utf8');

  await t.test('never contains the end of a script element', () => {
    assert.doesNotMatch(src, /<\/script/i);
  });

  await t.test('defines the one global Core and nothing else', () => {
    const ctx = vm.createContext({});
    vm.runInContext(src, ctx);
    assert.deepEqual(Object.keys(ctx), ['Core']);
    assert.equal(typeof ctx.Core.blank, 'function');
  });

  await t.test('exports Core where a CommonJS module exists', () => {
    const ctx = vm.createContext({ module: { exports: {} } });
    vm.runInContext(src, ctx);
    assert.equal(ctx.module.exports, ctx.Core);
  });

  await t.test('members stand in the published order', () => {
    const order = ['esc', 'gem', 'hebDate', 'gregDate', 'TYPES', 'type', 'PAL', 'FRAMES', 'FONTS',
      'DESIGNS', 'SIZES', 'size', 'render', 'guestText', 'cardCSS', 'boxFor', 'blank', 'applyType', 'kitParts',
      'fit'];
    const keys = Object.keys(Core);
    for (const k of ['esc', 'gem', 'hebDate', 'gregDate', 'TYPES', 'type', 'PAL', 'FRAMES', 'FONTS',
      'DESIGNS', 'SIZES', 'size', 'blank', 'applyType']) {
      assert.ok(keys.includes(k), `Core.${k}`);
    }
    assert.deepEqual(keys.filter((k) => !order.includes(k)), [], 'members beyond the published ones');
    assert.deepEqual(keys, order.filter((k) => keys.includes(k)));
    assert.equal(Core.pal, undefined);
    assert.equal(Core.font, undefined);
  });
});

test('event types', async (t) => {
  await t.test('25 types in order, notices marked', () => {
    assert.deepEqual(Core.TYPES.map((x) => x.id), ['wedding', 'vort', 'sheva', 'barmitzva', 'batmitzva',
      'tefilin', 'brit', 'zeved', 'pidyon', 'chalake', 'siyum', 'torah', 'bayit', 'kiddush', 'henna',
      'birthday', 'anniversary', 'mt-birth', 'mt-girl', 'mt-engage', 'mt-wedding', 'mt-barmitzva',
      'mt-batmitzva', 'mt-siyum', 'general']);
    assert.deepEqual(Core.TYPES.filter((x) => 'kind' in x).map((x) => [x.id, x.kind]),
      ['mt-birth', 'mt-girl', 'mt-engage', 'mt-wedding', 'mt-barmitzva', 'mt-batmitzva', 'mt-siyum']
        .map((id) => [id, 'notice']));
  });

  await t.test('names and icons to the code point', () => {
    const want = [
      ['wedding', 'חתונה', [0x1F48D]],
      ['vort', 'אירוסין / תנאים', [0x1F91D]],
      ['sheva', 'שבע ברכות', [0x1F377]],
      ['barmitzva', 'בר מצווה', [0x1F4DC]],
      ['batmitzva', 'בת מצווה', [0x1F338]],
      ['tefilin', 'הנחת תפילין', [0x1F54D]],
      ['brit', 'ברית מילה', [0x1F476]],
      ['zeved', 'שמחת בת / זבד הבת', [0x1F380]],
      ['pidyon', 'פדיון הבן', [0x1FA99]],
      ['chalake', 'חלאקה (אפשערניש)', [0x2702, 0xFE0F]],
      ['siyum', 'סיום מסכת / ש״ס', [0x1F4DA]],
      ['torah', 'הכנסת ספר תורה', [0x1F54E]],
      ['bayit', 'חנוכת בית', [0x1F3E0]],
      ['kiddush', 'קידוש / שלום זכר', [0x1F370]],
      ['henna', 'חינה', [0x1FAB7]],
      ['birthday', 'יום הולדת', [0x1F382]],
      ['anniversary', 'יום נישואין', [0x1F495]],
      ['mt-birth', 'מזל טוב: הולדת בן / בת', [0x1F389]],
      ['mt-girl', 'מזל טוב: הולדת בת', [0x1F37C]],
      ['mt-engage', 'מזל טוב: אירוסין', [0x1F942]],
      ['mt-wedding', 'מזל טוב: נישואין', [0x1F490]],
      ['mt-barmitzva', 'מזל טוב: בר מצווה', [0x1F31F]],
      ['mt-batmitzva', 'מזל טוב: בת מצווה', [0x1F337]],
      ['mt-siyum', 'מזל טוב: סיום / חיבור', [0x1F3C6]],
      ['general', 'הזמנה כללית', [0x2709, 0xFE0F]],
    ];
    assert.deepEqual(Core.TYPES.map((x) => [x.id, x.n, codePoints(x.ic)]), want);
  });

  await t.test('exact default wording of a few types', () => {
    const want = {
      wedding: { top: 'קול ששון וקול שמחה קול חתן וקול כלה', intro: 'בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם להשתתף בשמחת נישואי צאצאינו', names: 'החתן ___\nעב״ג\nהכלה ___', sub: '', time: 'קבלת פנים בשעה 19:00 · החופה בשעה 20:00', parents: '___ ___\n___ ___', closing: 'ובבואכם תשמחונו' },
      chalake: { top: '', intro: 'בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לשמחת החלאקה של בננו', names: '___ הי״ו', sub: 'בהגיעו לגיל שלוש', time: 'בשעה 17:00', parents: 'ההורים ___ ___', closing: 'ובבואכם תשמחונו' },
      torah: { top: 'שישו ושמחו בשמחת תורה', intro: 'בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם להשתתף בשמחת הכנסת ספר תורה', names: 'לעילוי נשמת ___', sub: '', time: 'כתיבת האותיות בשעה 17:00 · התהלוכה בשעה 18:30', parents: 'המזמינים: ___', closing: 'ובבואכם תשמחונו' },
      'mt-birth': { top: 'מזל טוב!', intro: 'אנו מברכים בברכת מזל טוב חמה ולבבית את', names: 'ידידנו היקר ___ ומשפחתו הי״ו', sub: 'להולדת הבן / הבת', time: '', parents: 'המברכים: ___', closing: 'יהי רצון שתזכו לגדלו לתורה לחופה ולמעשים טובים' },
      'mt-siyum': { top: 'יישר כח!', intro: 'אנו מברכים מקרב לב את', names: '___ הי״ו', sub: 'לרגל סיום ___', time: '', parents: 'המברכים: ___', closing: 'יהי רצון שתזכה להגדיל תורה ולהאדירה' },
      general: { top: '', intro: 'הננו שמחים להזמינכם', names: '___', sub: '', time: 'בשעה 20:00', parents: '___', closing: 'ובבואכם תשמחונו' },
      batmitzva: { top: '', intro: 'בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם לשמחת בת המצווה של בתנו היקרה', names: '___ תחי׳', sub: 'בהגיעה לגיל מצוות', time: 'בשעה 19:30', parents: 'ההורים המאושרים\n___ ___', closing: 'ובבואכם תשמחונו' },
      zeved: { top: '', intro: 'בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לשמחת זבד הבת ולקריאת שמה של בתנו', names: '___ תחי׳', sub: '', time: 'בשעה 19:00', parents: 'ההורים ___ ___', closing: 'ובבואכם תשמחונו' },
      henna: { top: '', intro: 'באהבה ובשמחה רבה\nהננו מתכבדים להזמינכם לערב החינה של', names: 'החתן ___\nוהכלה ___', sub: '', time: 'בשעה 20:00', parents: 'משפחות ___ ו___', closing: 'ובבואכם תשמחונו' },
      birthday: { top: '', intro: 'הננו שמחים להזמינכם למסיבת יום ההולדת ה־___ של', names: '___', sub: '', time: 'בשעה 20:00', parents: 'משפחת ___', closing: 'נשמח לראותכם' },
      anniversary: { top: '', intro: 'בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לחגוג איתנו ___ שנות נישואין', names: '___ ו___ ___', sub: '', time: 'בשעה 20:00', parents: 'הילדים והנכדים', closing: 'ובבואכם תשמחונו' },
      'mt-girl': { top: 'מזל טוב!', intro: 'אנו מברכים בברכת מזל טוב חמה ולבבית את', names: 'ידידנו היקר ___ ומשפחתו הי״ו', sub: 'להולדת הבת', time: '', parents: 'המברכים: ___', closing: 'יהי רצון שתזכו לגדלה לתורה לחופה ולמעשים טובים' },
      'mt-batmitzva': { top: 'מזל טוב!', intro: 'אנו מברכים בברכת מזל טוב את', names: '___ ומשפחתו הי״ו', sub: 'לרגל בת המצווה של בתו ___', time: '', parents: 'המברכים: ___', closing: 'יהי רצון שתגדל לתורה ולמעשים טובים' },
    };
    for (const [id, f] of Object.entries(want)) {
      assert.deepEqual(Core.type(id).f, f, id);
      assert.deepEqual(Object.keys(Core.type(id).f), FIELDS, id);
    }
  });

  await t.test('every default text is well formed', () => {
    for (const x of Core.TYPES) {
      assert.deepEqual(Object.keys(x.f), FIELDS, x.id);
      for (const k of FIELDS) {
        const s = x.f[k];
        const where = `${x.id}.${k}`;
        assert.equal(typeof s, 'string', where);
        // Abbreviations use the Hebrew marks, never ASCII quotes.
        assert.doesNotMatch(s, /["']/, where);
        // A place to fill in is exactly three low lines.
        assert.doesNotMatch(s.replace(/___/g, ''), /_/, where);
        assert.doesNotMatch(s, /_{4}/, where);
        // Two parts of a time stand either side of a spaced middle dot.
        assert.doesNotMatch(s.replace(/ \u00B7 /g, ''), /\u00B7/, where);
        assert.equal(s, s.trim(), where);
      }
    }
    const times = Core.TYPES.filter((x) => x.f.time.includes('\u00B7')).map((x) => x.id);
    assert.deepEqual(times, ['wedding', 'brit', 'torah']);
    const abbreviations = Core.TYPES.map((x) => FIELDS.map((k) => x.f[k]).join('\n')).join('\n');
    assert.equal((abbreviations.match(/\u05F4/g) || []).length, 27);
    for (const x of Core.TYPES.filter((y) => y.kind === 'notice')) assert.equal(x.f.time, '', x.id);
  });
});

test('colour sets, frames, fonts and sizes', async (t) => {
  await t.test('colour sets', () => {
    assert.deepEqual(Core.PAL.map((p) => p.id), ['navy', 'ivory', 'burgundy', 'emerald', 'black',
      'white', 'sky', 'royal', 'teal', 'silver', 'olive', 'plum']);
    for (const p of Core.PAL) {
      assert.deepEqual(Object.keys(p), ['id', 'n', 'bg', 'bg2', 'ink', 'acc', 'soft'], p.id);
      for (const k of ['bg', 'bg2', 'ink', 'acc', 'soft']) assert.match(p[k], /^#[0-9a-f]{6}$/, `${p.id}.${k}`);
    }
    assert.deepEqual(Core.PAL[0], { id: 'navy', n: 'כחול לילה וזהב', bg: '#0b1d49', bg2: '#071331', ink: '#f4f6fc', acc: '#e9bd52', soft: '#c3cde6' });
    assert.deepEqual(Core.PAL[11], { id: 'plum', n: 'סגול עמוק וזהב', bg: '#3a1f4f', bg2: '#22102f', ink: '#f8f1ff', acc: '#e7c46e', soft: '#c6b2d8' });
    assert.deepEqual(Core.PAL[7], { id: 'royal', n: 'כחול מלכותי וכסף', bg: '#1b3f9b', bg2: '#0e2566', ink: '#ffffff', acc: '#dfe6f2', soft: '#a9bbe6' });
  });

  await t.test('frames: one record each, with its markup, its room and its background rule', () => {
    for (const f of Core.FRAMES) {
      assert.equal(typeof f.draw, 'function', f.id);
      assert.equal(f.room.pad.length, 3, f.id);
      assert.ok(f.room.pad.every((n) => n > 0), f.id);
      assert.ok(!('flat' in f) || f.flat === true, f.id);
    }
    // A frame drawn for some celebrations names known types, each once; one without suits is for any.
    const types = new Set(Core.TYPES.map((x) => x.id));
    for (const f of Core.FRAMES.filter((x) => 'suits' in x)) {
      assert.ok(f.suits.length > 0, f.id);
      assert.deepEqual(f.suits.filter((id) => !types.has(id)), [], f.id);
      assert.equal(new Set(f.suits).size, f.suits.length, f.id);
    }
    assert.deepEqual(Core.FRAMES.map((f) => ({ id: f.id, n: f.n })), [
      { id: 'classic', n: 'קלאסי כפול' },
      { id: 'corners', n: 'פינות מעוטרות' },
      { id: 'arch', n: 'קשת' },
      { id: 'deco', n: 'ארט דקו' },
      { id: 'vine', n: 'ענפים ועלים' },
      { id: 'band', n: 'מודרני עם פס' },
      { id: 'jerusalem', n: 'חומות ירושלים' },
      { id: 'stars', n: 'שמי כוכבים' },
      { id: 'ribbon', n: 'סרט כותרת' },
      { id: 'medallion', n: 'מדליון' },
      { id: 'chuppah', n: 'חופה' },
      { id: 'scroll', n: 'ספר תורה' },
      { id: 'tallit', n: 'פסי טלית' },
      { id: 'pomegranate', n: 'רימונים' },
      { id: 'olive', n: 'שתיל זית' },
      { id: 'papercut', n: 'חיתוך נייר' },
      { id: 'wheat', n: 'שיבולי חיטה' },
      { id: 'cradle', n: 'עריסה' },
      { id: 'watercolour', n: 'פרחים בצבעי מים' },
      { id: 'bunting', n: 'דגלוני שמחה' },
      { id: 'monogram', n: 'מונוגרמה' },
      { id: 'artdeco', n: 'ארט דקו מדורג' },
    ]);
    const suits = Object.fromEntries(Core.FRAMES.map((f) => [f.id, f.suits]));
    assert.deepEqual(suits.monogram, ['wedding', 'vort', 'sheva', 'henna', 'anniversary', 'barmitzva', 'batmitzva',
      'birthday', 'mt-engage', 'mt-wedding', 'general']);
    assert.deepEqual(suits.artdeco, ['wedding', 'vort', 'anniversary', 'birthday', 'barmitzva', 'batmitzva',
      'mt-engage', 'mt-wedding', 'general']);
    // Every type but the general invitation has a frame drawn for it.
    const drawnFor = new Set(Core.FRAMES.flatMap((f) => f.suits || []));
    assert.deepEqual(Core.TYPES.map((x) => x.id).filter((id) => !drawnFor.has(id)), []);
  });

  await t.test('fonts, their lists as they stand', () => {
    assert.deepEqual(Core.FONTS, [
      { id: 'david', n: 'דוד (קלאסי)', t: "David,'Frank Ruehl','FrankRuehl','Frank Ruhl Libre',serif", b: "David,'Frank Ruehl',serif" },
      { id: 'frank', n: 'פרנק-רוהל (ספר)', t: "'FrankRuehl','Frank Ruehl','Frank Ruhl Libre',David,serif", b: "'FrankRuehl','Frank Ruehl',David,serif" },
      { id: 'narkisim', n: 'נרקיסים (מכובד)', t: 'Narkisim,David,serif', b: 'Narkisim,David,serif' },
      { id: 'modern', n: 'מודרני', t: "'Segoe UI','Gisha',Arial,sans-serif", b: "'Segoe UI','Gisha',Arial,sans-serif" },
      { id: 'aharoni', n: 'אהרוני (בולט)', t: "Aharoni,'Segoe UI',Arial,sans-serif", b: "'Segoe UI',Arial,sans-serif" },
    ]);
    for (const f of Core.FONTS) {
      assert.match(f.t, /,(serif|sans-serif)$/, f.id);
      assert.match(f.b, /,(serif|sans-serif)$/, f.id);
    }
  });

  await t.test('sizes, paper in millimetres and images in pixels', () => {
    assert.deepEqual(Core.SIZES, [
      { id: 'a5', n: 'A5 להדפסה', w: 148, h: 210, mm: true },
      { id: 'a4', n: 'A4 להדפסה', w: 210, h: 297, mm: true },
      { id: 'a6', n: 'גלויה (A6)', w: 105, h: 148, mm: true },
      { id: 'sq', n: 'ריבוע לווטסאפ', w: 1080, h: 1080 },
      { id: 'story', n: 'סטטוס / סטורי', w: 1080, h: 1920 },
      { id: 'wide', n: 'מודעה לרוחב', w: 1600, h: 1000 },
    ]);
    assert.deepEqual(Core.SIZES.filter((s) => s.w > s.h).map((s) => s.id), ['wide']);
  });
});

test('designs', async (t) => {
  const D = Core.DESIGNS;

  await t.test('designs frame-major, the ids that cards hold as they were', () => {
    assert.equal(D.length, Core.FRAMES.length * Core.PAL.length);
    assert.equal(D[0].id, 'classic-navy');
    assert.equal(D[11].id, 'classic-plum');
    assert.equal(D[12].id, 'corners-navy');
    assert.equal(D[119].id, 'medallion-plum');
    assert.equal(D[120].id, 'chuppah-navy');
    assert.equal(D[239].id, 'bunting-plum');
    assert.equal(D[240].id, 'monogram-navy');
    assert.equal(D[263].id, 'artdeco-plum');
    const want = [];
    for (const f of Core.FRAMES) for (const p of Core.PAL) want.push(`${f.id}-${p.id}`);
    assert.deepEqual(D.map((d) => d.id), want);
    assert.equal(new Set(D.map((d) => d.id)).size, D.length);
  });

  await t.test('every id splits into a known frame and colour set', () => {
    const frames = new Map(Core.FRAMES.map((f) => [f.id, f]));
    const pals = new Map(Core.PAL.map((p) => [p.id, p]));
    for (const d of D) {
      assert.deepEqual(Object.keys(d), ['id', 'frame', 'pal', 'n'], d.id);
      const cut = d.id.indexOf('-');
      const frame = d.id.slice(0, cut);
      const pal = d.id.slice(cut + 1);
      assert.ok(frames.has(frame), d.id);
      assert.ok(pals.has(pal), d.id);
      assert.equal(d.frame, frame, d.id);
      assert.equal(d.pal, pal, d.id);
      assert.equal(d.n, `${frames.get(frame).n} \u00B7 ${pals.get(pal).n}`, d.id);
    }
  });

  await t.test('names', () => {
    assert.equal(D[0].n, 'קלאסי כפול · כחול לילה וזהב');
    assert.equal(D[12].n, 'פינות מעוטרות · כחול לילה וזהב');
  });
});

test('lookups fall back to the first entry', () => {
  const cases = [
    ['type', 'brit', 'brit'],
    ['type', 'mt-siyum', 'mt-siyum'],
    ['type', 'nope', 'wedding'],
    ['type', 'BRIT', 'wedding'],
    ['type', ' brit', 'wedding'],
    ['type', '', 'wedding'],
    ['type', undefined, 'wedding'],
    ['type', null, 'wedding'],
    ['size', 'wide', 'wide'],
    ['size', '', 'a5'],
    ['size', 'A4', 'a5'],
    ['size', undefined, 'a5'],
    ['size', {}, 'a5'],
  ];
  for (const [fn, id, want] of cases) {
    assert.equal(Core[fn](id).id, want, `${fn}(${JSON.stringify(id)})`);
  }
  assert.equal(Core.type('nope'), Core.TYPES[0]);
  assert.equal(Core.size('story'), Core.SIZES[4]);
});

test('esc', () => {
  const cases = [
    ['a&b', 'a&amp;b'],
    ['<p class="x">\'</p>', '&lt;p class=&quot;x&quot;&gt;&#39;&lt;/p&gt;'],
    ['&&<<>>""\'\'', '&amp;&amp;&lt;&lt;&gt;&gt;&quot;&quot;&#39;&#39;'],
    ['&amp;', '&amp;amp;'],
    ['שלום ___\nעב״ג', 'שלום ___\nעב״ג'],
    [null, ''],
    [undefined, ''],
    ['', ''],
    [0, '0'],
    [false, 'false'],
    [1.5, '1.5'],
    [{ toString: () => '<b>' }, '&lt;b&gt;'],
  ];
  for (const [input, want] of cases) assert.equal(Core.esc(input), want, String(input));
});

test('blank', async (t) => {
  const ORDER = ['id', 'type', 'design', 'font', 'size', 'bsd', 'top', 'intro', 'names', 'sub', 'date',
    'dateText', 'greg', 'time', 'place', 'address', 'parents', 'closing', 'align', 'scale', 'title', 'saved'];

  await t.test('a wedding when the type is missing, empty or unknown', () => {
    for (const arg of [[], [''], ['nope'], [undefined], [null]]) {
      const inv = Core.blank(...arg);
      assert.deepEqual(Object.keys(inv), ORDER, JSON.stringify(arg));
      assert.deepEqual(inv, {
        id: '', type: 'wedding', design: 'corners-navy', font: 'david', size: 'a5', bsd: true,
        ...Core.TYPES[0].f,
        date: '', dateText: '', greg: true,
        place: 'באולם ___', address: 'רחוב ___, ___',
        align: 'c', scale: 1, title: '', saved: '',
      }, JSON.stringify(arg));
    }
  });

  await t.test('a notice', () => {
    const inv = Core.blank('mt-siyum');
    assert.deepEqual(Object.keys(inv), ORDER);
    assert.equal(inv.type, 'mt-siyum');
    assert.equal(inv.size, 'sq');
    assert.equal(inv.design, 'corners-burgundy');
    assert.equal(inv.top, 'יישר כח!');
    assert.equal(inv.place, '');
    assert.equal(inv.address, '');
    assert.equal(inv.time, '');
    assert.equal(inv.font, 'david');
  });

  await t.test('every type takes its own wording, and every design and size is in the tables', () => {
    for (const x of Core.TYPES) {
      const inv = Core.blank(x.id);
      assert.equal(inv.type, x.id);
      for (const k of FIELDS) assert.equal(inv[k], x.f[k], `${x.id}.${k}`);
      assert.ok(Core.DESIGNS.some((d) => d.id === inv.design), inv.design);
      assert.equal(Core.size(inv.size).id, inv.size);
    }
  });

  await t.test('each record is new and shares nothing with the tables', () => {
    const a = Core.blank('brit');
    a.names = 'changed';
    a.place = 'changed';
    assert.notEqual(Core.type('brit').f.names, 'changed');
    assert.notEqual(Core.blank('brit').names, 'changed');
    assert.notEqual(Core.blank('brit').place, 'changed');
  });
});

test('applyType', async (t) => {
  const f = (id) => Core.type(id).f;

  await t.test('keeps what the user wrote, takes the new defaults elsewhere', () => {
    const inv = Core.blank('wedding');
    inv.names = 'החתן משה\nעב״ג\nהכלה רחל';
    const same = Core.applyType(inv, 'barmitzva');
    assert.equal(same, inv);
    assert.equal(inv.type, 'barmitzva');
    assert.equal(inv.names, 'החתן משה\nעב״ג\nהכלה רחל');
    assert.equal(inv.intro, f('barmitzva').intro);
    assert.equal(inv.sub, 'בהגיעו לעול תורה ומצוות');
    assert.equal(inv.top, '');
    assert.equal(inv.time, f('barmitzva').time);
    assert.equal(inv.parents, f('barmitzva').parents);
    assert.equal(inv.closing, f('barmitzva').closing);
    assert.equal(inv.size, 'a5');
    assert.equal(inv.place, 'באולם ___');

    // Back again: the bar mitzvah's defaults give way to the wedding's.
    Core.applyType(inv, 'wedding');
    assert.equal(inv.sub, '');
    assert.equal(inv.top, f('wedding').top);
    assert.equal(inv.intro, f('wedding').intro);
    assert.equal(inv.names, 'החתן משה\nעב״ג\nהכלה רחל');
  });

  await t.test('only an exact default counts as untouched', () => {
    const inv = Core.blank('wedding');
    inv.top = f('wedding').top + ' ';
    inv.closing = f('wedding').closing.replace('ו', 'ו ');
    Core.applyType(inv, 'siyum');
    assert.equal(inv.top, f('wedding').top + ' ');
    assert.equal(inv.closing, f('wedding').closing.replace('ו', 'ו '));
    assert.equal(inv.names, f('siyum').names);
  });

  await t.test('empty, missing and null fields take the new defaults', () => {
    const inv = { type: 'general', top: '', sub: null };
    Core.applyType(inv, 'torah');
    assert.deepEqual(inv, { type: 'torah', ...f('torah') });
  });

  await t.test('becoming a notice clears the venue; only A5 turns square', () => {
    const cases = [
      ['a4', 'a4'],
      ['a6', 'a6'],
      ['a5', 'sq'],
      ['story', 'story'],
    ];
    for (const [size, want] of cases) {
      const inv = Core.blank('wedding');
      inv.size = size;
      inv.place = 'אולם שמחות';
      inv.address = 'רחוב הרב 5, ירושלים';
      Core.applyType(inv, 'mt-birth');
      assert.equal(inv.place, '', size);
      assert.equal(inv.address, '', size);
      assert.equal(inv.size, want, size);
      assert.equal(inv.time, '', size);
      assert.equal(inv.top, f('mt-birth').top, size);
    }
  });

  await t.test('notice to notice, and notice back to invitation, leave venue and size alone', () => {
    const inv = Core.blank('mt-birth');
    inv.size = 'a5';
    inv.place = 'בית הכנסת';
    inv.address = 'רחוב ___';
    Core.applyType(inv, 'mt-siyum');
    assert.deepEqual([inv.place, inv.address, inv.size], ['בית הכנסת', 'רחוב ___', 'a5']);
    assert.equal(inv.top, f('mt-siyum').top);

    const back = Core.blank('mt-engage');
    Core.applyType(back, 'brit');
    assert.deepEqual([back.place, back.address, back.size, back.design], ['', '', 'sq', 'corners-burgundy']);
    assert.equal(back.time, f('brit').time);
  });

  await t.test('an unknown type id is stored as given, with the wedding wording', () => {
    const inv = Core.blank('barmitzva');
    Core.applyType(inv, 'future-type');
    assert.equal(inv.type, 'future-type');
    for (const k of FIELDS) assert.equal(inv[k], f('wedding')[k], k);
    // The record's type now falls back to the wedding, so its defaults count as untouched.
    Core.applyType(inv, 'kiddush');
    for (const k of FIELDS) assert.equal(inv[k], f('kiddush')[k], k);
  });

  await t.test('touches nothing but the wording, the venue, the size and the type', () => {
    const inv = {
      ...Core.blank('wedding'),
      id: 'abc', design: 'stars-teal', font: 'modern', bsd: false, date: '2026-01-05',
      dateText: 'ביום ___', greg: false, align: 'r', scale: 1.15, title: 'שלי',
      saved: '2026-01-01T10:00:00Z', extra: { keep: true },
    };
    const before = structuredClone(inv);
    Core.applyType(inv, 'mt-wedding');
    for (const k of ['id', 'design', 'font', 'bsd', 'date', 'dateText', 'greg', 'align', 'scale', 'title',
      'saved', 'extra']) {
      assert.deepEqual(inv[k], before[k], k);
    }
  });
});
