'use strict';
// The drawing of one card as markup: the card's classes, attributes and style, the order
// of its parts, the names with their connectors, the divider and the date paragraph, the
// shared style sheet, the boxes of the card sizes and the parts of the kit page.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Core = require(path.join(root, 'web', 'engine', 'core.js'));
const { parse, elements, classes, hasClass, all, inner, styleList, style } = require('./lib/markup.js');

const A5 = Core.boxFor('a5', false);
const card = (inv, box = A5) => elements(parse(Core.render(inv, box)))[0];
const innerArea = (inv, box) => elements(card(inv, box)).find((e) => hasClass(e, 'in'));
const innerClasses = (inv) => elements(innerArea(inv)).map((e) => classes(e)[0]);
const withText = (fields) => Object.assign({ type: 'wedding', design: 'classic-navy' }, fields);

test('the card element', async (t) => {
  await t.test('classes follow the kind, the invitation\'s own size and the alignment', () => {
    const cases = [
      [{ type: 'wedding', size: 'a5' }, A5, 'cd'],
      [{ type: 'mt-birth', size: 'sq' }, A5, 'cd notice'],
      [{ type: 'wedding', size: 'wide' }, { w: '300px', h: '300px', unit: '3px' }, 'cd wide'],
      [{ type: 'wedding', size: 'sq' }, Core.boxFor('wide', true), 'cd'],
      [{ type: 'wedding', align: 'r' }, A5, 'cd al-r'],
      [{ type: 'wedding', align: 'x' }, A5, 'cd'],
      [{ type: 'mt-siyum', size: 'wide', align: 'r' }, A5, 'cd notice wide al-r'],
    ];
    for (const [inv, box, want] of cases) assert.equal(card(inv, box).attrs.class, want, JSON.stringify(inv));
  });

  await t.test('data-u is the box unit unchanged and data-sc the scale used', () => {
    const cases = [[1.3, '1.3'], [undefined, '1'], [0, '1'], ['abc', '1'], ['0.85', '0.85'], [null, '1']];
    for (const [scale, want] of cases) {
      const c = card({ type: 'wedding', scale }, Core.boxFor('sq', true));
      assert.equal(c.attrs['data-u'], '10.8px');
      assert.equal(c.attrs['data-sc'], want, String(scale));
      assert.equal(style(c)['--u'], `calc(10.8px * ${want})`);
    }
  });

  await t.test('the inline style holds its nine declarations in order', () => {
    const c = card({ type: 'wedding', design: 'band-ivory', font: 'modern', scale: 1.3 });
    const modern = "'Segoe UI','Gisha',Arial,sans-serif";
    assert.deepEqual(styleList(c.attrs.style), [
      ['width', '148mm'], ['height', '210mm'], ['--u', 'calc(1.48mm * 1.3)'], ['--acc', '#8a6112'],
      ['--ink', '#3a2c14'], ['--tf', modern], ['background', '#fffaf0'], ['color', '#3a2c14'],
      ['font-family', modern],
    ]);
  });

  await t.test('band and medallion lie on a flat colour, the other frames on the gradient', () => {
    for (const f of Core.FRAMES) {
      const bg = style(card({ type: 'wedding', design: f.id + '-emerald' })).background;
      const flat = f.id === 'band' || f.id === 'medallion';
      assert.equal(bg, flat ? '#0f4a3a' : 'radial-gradient(120% 90% at 50% 30%,#0f4a3a,#082e24)', f.id);
    }
  });

  await t.test('lookups fall back: unknown design, font and size draw classic-navy, David, A5', () => {
    const s = style(card({ type: 'nope', design: 'nope-navy', font: 'x', size: 'x' }));
    assert.equal(s.background, 'radial-gradient(120% 90% at 50% 30%,#0b1d49,#071331)');
    assert.equal(s['--tf'], Core.FONTS[0].t);
    const frames = all(card({ design: 'nope' })).filter((e) => hasClass(e, 'fr'));
    assert.equal(frames.length, 3, 'the three lines of classic');
  });
});

test('the parts of the card', async (t) => {
  await t.test('frame layer first with the box unit alone, then the mark, then the inner area', () => {
    const kids = elements(card({ type: 'wedding', scale: 1.2 }));
    assert.equal(kids.length, 3);
    assert.equal(kids[0].tag, 'div');
    assert.match(kids[0].attrs.style, /^position:absolute;inset:0;--u:1\.48mm$/);
    assert.equal(kids[1].tag, 'span');
    assert.equal(kids[1].attrs.class, 'bsd');
    assert.equal(inner(kids[1]), 'בס״ד');
    assert.equal(kids[2].attrs.class, 'in');
  });

  await t.test('only bsd false hides the mark', () => {
    const marks = (bsd) => all(card({ type: 'wedding', bsd })).filter((e) => hasClass(e, 'bsd')).length;
    assert.equal(marks(undefined), 1);
    assert.equal(marks(true), 1);
    assert.equal(marks(0), 1);
    assert.equal(marks(false), 0);
  });

  await t.test('a record with no texts and no date has an empty inner area and no divider', () => {
    const c = card({});
    assert.equal(elements(innerArea({})).length, 0);
    assert.ok(all(c).some((e) => hasClass(e, 'fr')), 'the frame is drawn');
  });

  await t.test('every part stands in the described order', () => {
    const inv = Core.blank('wedding');
    Object.assign(inv, { sub: 'sub', date: '2025-09-23', top: 'top' });
    assert.deepEqual(innerClasses(inv),
      ['hd', 'intro', 'names', 'sub', 'rule', 'when', 'time', 'place', 'addr', 'closing', 'parents']);
    // Each group after the first starts with a wider gap: the names, the date, time and place, the closing.
    assert.deepEqual(elements(innerArea(inv)).filter((e) => classes(e).includes('gs')).map((e) => classes(e)[0]),
      ['names', 'rule', 'closing']);
    const kinds = elements(innerArea(inv)).map((e) => e.tag);
    assert.deepEqual(kinds, ['p', 'p', 'p', 'p', 'div', 'p', 'p', 'p', 'p', 'p', 'p']);
  });

  await t.test('texts are escaped and their line breaks become <br>', () => {
    const html = Core.render(withText({ intro: 'א<b>&"\'\nשורה' }), A5);
    assert.ok(html.includes('<p class="intro">א&lt;b&gt;&amp;&quot;&#39;<br>שורה</p>'));
    assert.ok(!html.includes('<b>'));
  });

  await t.test('the divider comes with a date line, hours or a venue, not with an address alone', () => {
    const cases = [
      [{ place: 'אולם' }, true],
      [{ time: '20:00' }, true],
      [{ date: '2025-09-23' }, true],
      [{ dateText: 'ביום ג׳' }, true],
      [{ address: 'רחוב' }, false],
      [{ date: '2025-9-23', address: 'רחוב' }, false],
      [{ date: '2025-9-23', time: '20:00' }, true],
    ];
    for (const [f, want] of cases) {
      const got = innerClasses(withText(f));
      assert.equal(got.includes('rule'), want, JSON.stringify(f));
      if (want) {
        const rule = elements(innerArea(withText(f))).find((e) => hasClass(e, 'rule'));
        assert.equal(inner(rule), '<i></i>');
      }
    }
  });
});

test('each line takes the direction of its first letter', () => {
  const para = (f) => inner(elements(innerArea(withText(f))).find((e) => hasClass(e, 'hd')));
  const cases = [
    ['Mazal Tov!', '<span dir="ltr">Mazal Tov!</span>'],
    ['2026: Save the date!', '<span dir="ltr">2026: Save the date!</span>'],
    ['מזל טוב! Mazal Tov!', 'מזל טוב! Mazal Tov!'],
    ['!!!', '!!!'],
    ['מזל טוב\nMazal Tov!', 'מזל טוב<br><span dir="ltr">Mazal Tov!</span>'],
  ];
  for (const [src, want] of cases) assert.equal(para({ top: src }), want, src);
});

test('the date paragraph', async (t) => {
  const when = (f) => {
    const p = elements(innerArea(withText(f))).find((e) => hasClass(e, 'when'));
    return p && inner(p);
  };
  const heb = Core.hebDate('2025-09-23', true);
  const nw = (x) => `<span style="white-space:nowrap">${x}</span>`;
  // The weekday's phrase and the date, each held whole.
  const line = `${nw('ביום שלישי,')} ${nw('א׳ בתשרי תשפ״ו')}`;

  await t.test('written text without a date: the text alone', () => {
    assert.equal(when({ dateText: 'ביום ג׳\nבערב', greg: true }), `${nw('ביום ג׳')}<br>בערב`);
  });
  await t.test('a date with greg: the Hebrew date with its weekday, then the civil date', () => {
    assert.equal(heb, 'ביום שלישי, א׳ בתשרי תשפ״ו');
    assert.equal(when({ date: '2025-09-23', greg: true }), line + '<br><span class="greg">23.9.2025</span>');
  });
  await t.test('greg false or missing: the Hebrew date alone', () => {
    assert.equal(when({ date: '2025-09-23', greg: false }), line);
    assert.equal(when({ date: '2025-09-23' }), line);
  });
  await t.test('written text wins over the date, and the civil date still follows it', () => {
    assert.equal(when({ dateText: '<ערב>', date: '2025-09-23', greg: true }),
      '&lt;ערב&gt;<br><span class="greg">23.9.2025</span>');
  });
  await t.test('a date not of the date-input form and no written text: no paragraph', () => {
    for (const date of ['2025-9-23', '23.9.2025', '2025-09-23T10:00', '']) {
      assert.equal(when({ date, greg: true }), undefined, date);
    }
  });
  await t.test('a written text over a malformed date gets no empty civil-date line', () => {
    assert.equal(when({ dateText: 'בקרוב', date: '2025-9-23', greg: true }), 'בקרוב');
  });
});

test('names with their connector lines', async (t) => {
  const names = (s) => inner(elements(innerArea(withText({ names: s }))).find((e) => hasClass(e, 'names')));
  const sm = (s) => `<span class="sm">${s}</span>`;
  const lb = (s) => `<span class="lb">${s}</span>`;

  await t.test('a connector line takes a line of its own with no empty lines around it', () => {
    const cases = [
      ['החתן ___\nעב״ג\nהכלה ___', `${lb('החתן')} ___${sm('עב״ג')}${lb('הכלה')} ___`],
      ['החתן ___\nעב"ג\nהכלה ___', `${lb('החתן')} ___${sm('עב&quot;ג')}${lb('הכלה')} ___`],
      ['החתן ___\nעב״ג  \nהכלה ___', `${lb('החתן')} ___${sm('עב״ג  ')}${lb('הכלה')} ___`],
      ['ידידנו היקר משה כהן', `${lb('ידידנו היקר')} <span style="white-space:nowrap">משה כהן</span>`],
      ['  הי״ו', sm('  הי״ו')],
      ['משה\nנ״י', `משה${sm('נ״י')}`],
      ['הי"ו\nמשה', `${sm('הי&quot;ו')}משה`],
      ['נ"י', sm('נ&quot;י')],
      ["דוד\nשיחי'\nושרה\nשתחי'", `דוד${sm('שיחי&#39;')}ושרה${sm('שתחי&#39;')}`],
      ['משה\nעב״ג\nהי״ו\nשרה', `משה${sm('עב״ג')}${sm('הי״ו')}שרה`],
    ];
    for (const [src, want] of cases) assert.equal(names(src), want, src);
  });

  await t.test('lines that are not only a connector stay at full size and keep their breaks', () => {
    const cases = [
      ['___ הי״ו', '<span style="white-space:nowrap">___ הי״ו</span>'],
      ['משה\nשרה', 'משה<br>שרה'],
      ['עב״ג!\nשרה', 'עב״ג!<br>שרה'],
      ['<b>\nעב״ג', `&lt;b&gt;${sm('עב״ג')}`],
      ['משה\n\nשרה', 'משה<br><br>שרה'],
      ['בן-חיים\nמשה', '<span style="white-space:nowrap">בן-חיים</span><br>משה'],
    ];
    for (const [src, want] of cases) assert.equal(names(src), want, src);
  });
});

test('runs that a line break must not split', async (t) => {
  const nw = (s) => `<span style="white-space:nowrap">${s}</span>`;
  const para = (cls, f) => inner(elements(innerArea(withText(f))).find((e) => hasClass(e, cls)));

  await t.test('each run is held whole and its characters stay as written', () => {
    const cases = [
      ['יהונתן אליעזר בן-חיים', `יהונתן אליעזר ${nw('בן-חיים')}`],
      ['בני\u05BEברק', nw('בני\u05BEברק')],
      ['לפרטים (054-1234567)', `לפרטים ${nw('(054-1234567)')}`],
      ['טלפון 054 123 4567.', `טלפון ${nw('054 123 4567')}.`],
      ['בשעה 19:00 - 20:00', nw('בשעה 19:00 - 20:00')],
      ['19:00\u201322:30', nw('19:00\u201322:30')],
      ['ביום 23 / 9 / 2025', `ביום ${nw('23 / 9 / 2025')}`],
      ['במרחק 3 ק״מ מהעיר', `במרחק ${nw('3 ק״מ')} מהעיר`],
      ['דמי השתתפות ₪ 50', `דמי השתתפות ${nw('₪ 50')}`],
      ['<ערב>-&"א"', nw('&lt;ערב&gt;-&amp;&quot;א&quot;')],
      ['בן-חיים\n054-1234567', `${nw('בן-חיים')}<br>${nw('054-1234567')}`],
    ];
    for (const [src, want] of cases) assert.equal(para('intro', { intro: src }), want, src);
  });

  await t.test('runs the browser would not break anyway, and plain words, gain no span', () => {
    const cases = ['ביום 23.9.2025', 'רחוב הרצל 12, קומה 3, ירושלים', '5 שעותיים', '-', 'חתן -'];
    for (const src of cases) assert.equal(para('time', { time: src }), src.replace(/"/g, '&quot;'), src);
  });

  await t.test('a label keeps its number and a time its words; a list breaks only before its "·"', () => {
    const ib = (s) => `<span style="display:inline-block">${s}</span>`;
    const cases = [
      ['בשעה 20:00', nw('בשעה 20:00')],
      ['ריקודים עד השעה 01:00', `ריקודים ${nw('עד השעה 01:00')}`],
      ['לבירורים: 054-1234567', nw('לבירורים: 054-1234567')],
      ['לפרטים: 03 1234567 בערב', `${nw('לפרטים: 03 1234567')} בערב`],
      ['קבלת פנים בשעה 19:00 · החופה בשעה 20:00', `${ib(`${nw('קבלת פנים')} ${nw('בשעה 19:00')}`)} ${ib(`\u00B7\u00A0החופה ${nw('בשעה 20:00')}`)}`],
      ['קבלת פנים 19:30 · תפילת ערבית 19:45', `${ib(nw('קבלת פנים 19:30'))} ${ib(`\u00B7\u00A0${nw('תפילת ערבית 19:45')}`)}`],
      ['החל מהשעה 19:30 בערב ועד השעה 23:00 בלילה', `${nw('החל מהשעה 19:30 בערב')} ${nw('ועד השעה 23:00 בלילה')}`],
      ['בין השעות 19:00-23:00', nw('בין השעות 19:00-23:00')],
      ['ריקודים 22:00 בלילה', nw('ריקודים 22:00 בלילה')],
      ['19:30 בערב', nw('19:30 בערב')],
      ['א·ב', 'א·ב'],
    ];
    for (const [src, want] of cases) assert.equal(para('time', { time: src }), want, src);
  });

  await t.test('a weekday\'s phrase and a date with its month and year stay whole, parting at the comma', () => {
    const cases = [
      ['ביום שלישי, ד׳ בתשרי תשפ״ז', `${nw('ביום שלישי,')} ${nw('ד׳ בתשרי תשפ״ז')}`],
      ['אור ליום חמישי, ד׳ באדר ב׳ תשפ״ד', `${nw('אור ליום חמישי,')} ${nw('ד׳ באדר ב׳ תשפ״ד')}`],
      ['אור לשבת קודש, כ״ג באדר תשפ״ו', `${nw('אור לשבת קודש,')} ${nw('כ״ג באדר תשפ״ו')}`],
      ['בשבת קודש, ט״ו באב ה׳תשפ״ו', `${nw('בשבת קודש,')} ${nw('ט״ו באב ה׳תשפ״ו')}`],
      ['ביום שלישי בערב, ט״ו בשבט תשפ״ז לפ״ק', `${nw('ביום שלישי בערב,')} ${nw('ט״ו בשבט תשפ״ז לפ״ק')}`],
      ['במוצאי שבת קודש, 23 בינואר 2027', `${nw('במוצאי שבת קודש,')} ${nw('23 בינואר 2027')}`],
      ['ביום ד׳ 15 בספטמבר', `${nw('ביום ד׳')} ${nw('15 בספטמבר')}`],
      ['בחודש תשרי תשפ״ז', `בחודש ${nw('תשרי תשפ״ז')}`],
      ['בתשרי תשפ״ז', nw('בתשרי תשפ״ז')],
      ['שמחה באב הרחמן ובאבא', 'שמחה באב הרחמן ובאבא'],
      ['ד׳ באדרת', 'ד׳ באדרת'],
      ['בשבת', 'בשבת'],
    ];
    for (const [src, want] of cases) assert.equal(para('when', { dateText: src }), want, src);
  });

  await t.test('names and every text paragraph hold their runs; connector lines stay as they are', () => {
    const f = { names: 'יהונתן בן-חיים\nהי״ו', place: 'אולם בית-שמש', address: 'רח׳ הרצל 5, בני-ברק',
      parents: 'סבא-רבא', closing: 'ל-ט', top: 'ב-ה', sub: 'א-ב', dateText: 'יום ג׳ 10-11' };
    assert.equal(para('names', f), `${nw(`יהונתן ${nw('בן-חיים')}`)}<span class="sm">הי״ו</span>`);
    const want = { place: `אולם ${nw('בית-שמש')}`, addr: `רח׳ הרצל 5, ${nw('בני-ברק')}`, parents: nw('סבא-רבא'),
      closing: nw('ל-ט'), hd: nw('ב-ה'), sub: nw('א-ב'), when: `${nw('יום ג׳')} ${nw('10-11')}` };
    for (const [cls, html] of Object.entries(want)) assert.equal(para(cls, f), html, cls);
  });
});

test('lines of a text of several lines', async (t) => {
  const ib = (s) => `<span style="display:inline-block">${s}</span>`;
  const nw = (s) => `<span style="white-space:nowrap">${s}</span>`;
  const sm = (s) => `<span class="sm">${s}</span>`;
  const para = (cls, f) => inner(elements(innerArea(withText(f))).find((e) => hasClass(e, cls)));

  await t.test('each line of three words or more stands in an inline block; a text of one line does not', () => {
    const cases = [
      ['intro', 'בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם', `${ib('בשבח והודיה להשי״ת')}<br>${ib('הננו מתכבדים להזמינכם')}`],
      ['intro', 'א ב\nג ד ה', `א ב<br>${ib('ג ד ה')}`],
      ['intro', 'א ב ג ד', 'א ב ג ד'],
      ['parents', 'ההורים\nדוד בן-חיים כהן', `ההורים<br>${ib('דוד <span style="white-space:nowrap">בן-חיים</span> כהן')}`],
      ['names', 'א ב ג\nעב״ג\nד ה ו', `${nw('א ב ג')}${sm('עב״ג')}${nw('ד ה ו')}`],
      ['names', 'א ב ג\nד\nעב״ג', `${nw('א ב ג')}<br>ד${sm('עב״ג')}`],
    ];
    for (const [cls, src, want] of cases) assert.equal(para(cls, { [cls === 'parents' ? 'parents' : cls]: src }), want, src);
  });
});

test('text scale and alignment', async (t) => {
  await t.test('scale 1.3 changes the card unit and leaves the frame layer as it was', () => {
    for (const f of Core.FRAMES) {
      const a = elements(card({ type: 'wedding', design: f.id + '-navy', scale: 1 }));
      const b = elements(card({ type: 'wedding', design: f.id + '-navy', scale: 1.3 }));
      assert.equal(inner(b[0]), inner(a[0]), f.id);
      assert.equal(b[0].attrs.style, a[0].attrs.style);
    }
    assert.equal(card({ scale: 1.3 }).attrs['data-sc'], '1.3');
  });
});

test('the card style sheet', async (t) => {
  const lines = Core.cardCSS().split('\n');

  await t.test('one rule a line (the alignment rule two), and the stacking of frame, text and mark', () => {
    for (const l of lines) assert.match(l, /^[^{}]+\{[^{}]+\}(?:[^{}]+\{[^{}]+\})?$/, l);
    const decl = (sel) => Object.fromEntries(styleList(lines.find((l) => l.startsWith(sel + '{')).slice(sel.length + 1, -1)));
    assert.equal(decl('.cd .fr')['z-index'], '1');
    assert.equal(decl('.cd .in')['z-index'], '2');
    assert.equal(decl('.cd .bsd')['z-index'], '3');
    assert.equal(decl('.cd')['print-color-adjust'], 'exact');
  });

  await t.test('every font size is in card units or relative to its block', () => {
    const sizes = lines.flatMap((l) => [...l.matchAll(/font-size:([^;}]+)/g)].map((m) => m[1]));
    assert.ok(sizes.length > 10);
    for (const v of sizes) assert.match(v, /^(calc\(var\(--u\) \* [\d.]+\)|[\d.]+em)$/, v);
  });

  await t.test('no synthetic italic: no rule slants the text', () => {
    assert.doesNotMatch(Core.cardCSS(), /font-style:\s*italic|oblique/);
  });
});

test('boxFor', async (t) => {
  await t.test('paper boxes in millimetres, image boxes in whole pixels', () => {
    const paper = (w, h, unit) => ({ w: w + 'mm', h: h + 'mm', unit, page: `${w}mm ${h}mm` });
    const image = (w, h, unit) => ({ w: w + 'px', h: h + 'px', unit, pw: w, ph: h });
    const cases = [
      ['a5', paper(148, 210, '1.48mm'), image(1746, 2478, '17.46px')],
      ['a4', paper(210, 297, '2.1mm'), image(2478, 3505, '24.78px')],
      ['a6', paper(105, 148, '1.05mm'), image(1239, 1746, '12.39px')],
      ['sq', image(1080, 1080, '10.8px'), image(1080, 1080, '10.8px')],
      ['story', image(1080, 1920, '10.8px'), image(1080, 1920, '10.8px')],
      ['wide', image(1600, 1000, '16px'), image(1600, 1000, '16px')],
      ['', paper(148, 210, '1.48mm'), image(1746, 2478, '17.46px')],
      ['nope', paper(148, 210, '1.48mm'), image(1746, 2478, '17.46px')],
    ];
    for (const [id, p, i] of cases) {
      assert.deepEqual(Core.boxFor(id, false), p, id);
      assert.deepEqual(Core.boxFor(id, true), i, id);
    }
  });
  await t.test('a square card in its image box has the unit 10.8px', () => {
    assert.equal(card(Core.blank('mt-birth'), Core.boxFor('sq', true)).attrs['data-u'], '10.8px');
  });
});

test('kitParts', async (t) => {
  const job = (inv, image) => ({ inv: Object.assign(Core.blank(inv.type), inv), image });

  await t.test('the page size comes from the box: paper pair or image pixels', () => {
    const cases = [
      [{ type: 'wedding', size: 'a5' }, false, '148mm 210mm'],
      [{ type: 'wedding', size: 'a5' }, true, '1746px 2478px'],
      [{ type: 'wedding', size: 'a6' }, false, '105mm 148mm'],
      [{ type: 'mt-birth', size: 'sq' }, false, '1080px 1080px'],
      [{ type: 'mt-birth', size: 'sq' }, true, '1080px 1080px'],
      [{ type: 'wedding', size: 'wide' }, false, '1600px 1000px'],
    ];
    for (const [inv, image, page] of cases) {
      const k = Core.kitParts(job(inv, image));
      assert.equal(k.css, `@page{size:${page};margin:0}\nhtml,body{margin:0;padding:0;background:#fff}\n` + Core.cardCSS());
      const box = Core.boxFor(inv.size, image);
      assert.equal(k.body, Core.render(job(inv, image).inv, box));
      assert.equal(card(job(inv, image).inv, box).attrs['data-u'], box.unit);
    }
  });

  await t.test('the title is the invitation\'s own, else the event type\'s name', () => {
    assert.equal(Core.kitParts(job({ type: 'brit', title: '' }, false)).title, 'ברית מילה');
    assert.equal(Core.kitParts(job({ type: 'brit' }, false)).title, 'ברית מילה');
    assert.equal(Core.kitParts(job({ type: 'brit', title: 'הזמנה לברית' }, false)).title, 'הזמנה לברית');
  });

  await t.test('a parts list is ignored', () => {
    const j = job({ type: 'wedding' }, false);
    assert.deepEqual(Core.kitParts(j, ['x', 'y']), Core.kitParts(j));
  });
});
