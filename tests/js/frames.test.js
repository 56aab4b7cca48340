'use strict';
// The frames as the card's frame layer holds them: their elements and places, the corner,
// vine, skyline, star and chevron fan ornaments, the SVG data URLs, the fixed star field,
// the art pieces in the colours of each colour set, the monogram's initials and the stepped
// art deco border.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Core = require(path.join(root, 'web', 'engine', 'core.js'));
const { parse, elements, all, hasClass, style, styleList } = require('./lib/markup.js');

const A5 = Core.boxFor('a5', false);
const NAVY = { acc: '#e9bd52', soft: '#c3cde6' };
const u = (n) => `calc(var(--u) * ${n})`;
const H = `max(var(--px, 1px), ${u(0.12)})`; // the thinnest frame line: one pixel of the output at least

// The frame elements of a design, each with its parsed style.
function frame(design, inv = {}, box = A5) {
  const cd = elements(parse(Core.render(Object.assign({ type: 'wedding', design }, inv), box)))[0];
  return elements(elements(cd)[0]).map((el) => ({ el, s: style(el), list: styleList(el.attrs.style) }));
}

const inset = (d, w, c, r = '0') => [['inset', u(d)], ['border', `${w} solid ${c}`], ['border-radius', r]];

// The SVG inside a url('data:image/svg+xml,…') value.
function fromURL(v) {
  const m = /^url\('data:image\/svg\+xml,([^']*)'\)/.exec(v);
  assert.ok(m, v);
  return { raw: m[1], svg: decodeURIComponent(m[1]) };
}

test('frame elements', async (t) => {
  await t.test('every frame element is a div of class fr in the frame layer', () => {
    for (const f of Core.FRAMES) {
      const els = frame(f.id + '-navy');
      assert.ok(els.length > 0, f.id);
      for (const { el } of els) {
        assert.equal(el.tag, 'div');
        assert.ok(hasClass(el, 'fr'), f.id);
      }
    }
  });

  await t.test('rectangles, bars and circles of the simple frames', () => {
    const A = NAVY.acc;
    const S = NAVY.soft;
    const cases = {
      classic: [inset(3, u(0.6), A), inset(4.6, H, A), inset(5.6, H, S)],
      arch: [
        [['top', u(5)], ['bottom', u(5)], ['left', u(6)], ['right', u(6)], ['border', `${u(0.5)} solid ${A}`],
          ['border-radius', `${u(44)} ${u(44)} ${u(2)} ${u(2)} / min(${u(44)}, 30%) min(${u(44)}, 30%) ${u(2)} ${u(2)}`]],
        [['top', u(6.6)], ['bottom', u(6.6)], ['left', u(7.6)], ['right', u(7.6)], ['border', `${H} solid ${S}`],
          ['border-radius', `${u(42)} ${u(42)} ${u(1)} ${u(1)} / min(${u(42)}, 30%) min(${u(42)}, 30%) ${u(1)} ${u(1)}`]],
      ],
      band: [
        [['top', '0'], ['bottom', '0'], ['right', '0'], ['width', u(5)], ['background', A]],
        [['top', '0'], ['bottom', '0'], ['right', u(6.4)], ['width', H], ['background', A]],
        [['left', u(10)], ['right', u(16)], ['bottom', u(5)], ['height', H], ['background', S]],
      ],
      ribbon: [
        inset(3, u(0.4), A),
        [['left', '-2%'], ['right', '-2%'], ['height', u(1.2)], ['background', A], ['opacity', '.85'], ['top', u(7)]],
        [['left', '-2%'], ['right', '-2%'], ['height', u(1.2)], ['background', A], ['opacity', '.85'], ['bottom', u(7)]],
      ],
      medallion: [
        inset(3, H, S),
        [['inset', u(7)], ['border-radius', '50%'], ['border', `${u(0.45)} solid ${A}`], ['opacity', '.55']],
        [['inset', u(10)], ['border-radius', '50%'], ['border', `${H} dashed ${A}`], ['opacity', '.5']],
      ],
    };
    for (const [id, want] of Object.entries(cases)) {
      assert.deepEqual(frame(id + '-navy').map((x) => x.list), want, id);
    }
  });

  await t.test('the colours follow the colour set', () => {
    const ivory = frame('classic-ivory').map((x) => x.s.border);
    assert.deepEqual(ivory, [`${u(0.6)} solid #8a6112`, `${H} solid #8a6112`, `${H} solid #a07f3e`]);
  });

  await t.test('frames keep their size and place at any text scale and fit', () => {
    for (const f of Core.FRAMES) {
      const a = frame(f.id + '-plum', { scale: 0.75 });
      const b = frame(f.id + '-plum', { scale: 1.3, intro: 'שורה\n'.repeat(40) });
      assert.deepEqual(b.map((x) => x.el), a.map((x) => x.el), f.id);
    }
  });
});

test('corner ornament', async (t) => {
  const els = frame('corners-navy');

  await t.test('a 4 u line between the corner pieces, and four corner boxes mirrored to their corners', () => {
    const line = (a, b) => [[a, u(4)], ...b.map((k) => [k, u(16)])];
    assert.deepEqual(els.slice(0, 4).map((e) => e.list), [
      [...line('top', ['left', 'right']), ['height', H], ['background', NAVY.acc]],
      [...line('bottom', ['left', 'right']), ['height', H], ['background', NAVY.acc]],
      [...line('left', ['top', 'bottom']), ['width', H], ['background', NAVY.acc]],
      [...line('right', ['top', 'bottom']), ['width', H], ['background', NAVY.acc]],
    ]);
    const corners = els.slice(4);
    assert.equal(corners.length, 4);
    const place = corners.map(({ el, s }) => {
      assert.ok(hasClass(el, 'crn'));
      return [Object.keys(s).filter((k) => k !== 'transform').join('+'), s.transform || 'none'];
    });
    assert.deepEqual(place, [['top+left', 'none'], ['top+right', 'scaleX(-1)'], ['bottom+left', 'scaleY(-1)'],
      ['bottom+right', 'scale(-1,-1)']]);
    for (const { s } of corners) {
      for (const k of ['top', 'left', 'right', 'bottom']) if (s[k]) assert.equal(s[k], u(2.4));
    }
    const svgs = corners.map(({ el }) => JSON.stringify(el.children));
    assert.ok(svgs.every((x) => x === svgs[0]), 'the same SVG in every corner');
  });

  await t.test('the SVG: one stroked group holding the angles, leaves and dots', () => {
    const svg = elements(els[4].el)[0];
    assert.equal(svg.tag, 'svg');
    assert.equal(svg.attrs.xmlns, 'http://www.w3.org/2000/svg');
    assert.equal(svg.attrs.viewBox, '0 0 100 100');
    const g = elements(svg)[0];
    assert.deepEqual(g.attrs, { fill: 'none', stroke: NAVY.acc, 'stroke-width': '2.2', 'stroke-linecap': 'round' });
    const parts = elements(g).map((e) => e.attrs);
    assert.deepEqual(parts.slice(0, 2).map((a) => a.d), ['M4 60V12q0-8 8-8h48', 'M12 48V20q0-8 8-8h28']);
    assert.deepEqual(parts.slice(2, 4), [
      { d: 'M20 20q18 2 26 18q-16-6-26-18z', fill: NAVY.acc, opacity: '.85' },
      { d: 'M20 20q2 18 18 26q-6-16-18-26z', fill: NAVY.acc, opacity: '.55' },
    ]);
    assert.deepEqual(parts.slice(4), [
      { cx: '12', cy: '12', r: '3.4', fill: NAVY.acc },
      { cx: '60', cy: '4', r: '2', fill: NAVY.acc },
      { cx: '4', cy: '60', r: '2', fill: NAVY.acc },
    ]);
  });

  await t.test('outer line 3.2 u and inner line 4.8 u from the edges, either side of the 4 u line', () => {
    // The 20 u box shows 100 viewBox units: a line x units into the box lies 2.4 + x / 5 u in.
    const g = elements(elements(els[4].el)[0])[0];
    const start = (d) => Number(/^M(\d+) /.exec(d)[1]);
    const [outer, innerLine] = elements(g).slice(0, 2).map((p) => 2.4 + start(p.attrs.d) / 5);
    assert.equal(outer.toFixed(2), '3.20');
    assert.equal(innerLine.toFixed(2), '4.80');
  });
});

test('vine ornament', async (t) => {
  const els = frame('vine-ivory');

  await t.test('a soft 3.4 u line and two sprays out of the top right and bottom left', () => {
    assert.deepEqual(els[0].list, inset(3.4, H, '#a07f3e'));
    assert.deepEqual(els.slice(1).map((x) => x.list), [
      [['top', u(1.5)], ['right', u(1.5)], ['transform', 'scaleX(-1)']],
      [['bottom', u(1.5)], ['left', u(1.5)], ['transform', 'scaleY(-1)']],
    ]);
    for (const { el } of els.slice(1)) assert.ok(hasClass(el, 'vn'));
  });

  await t.test('the SVG: stem, eight turned leaves and three dots', () => {
    const svg = elements(els[1].el)[0];
    assert.equal(svg.attrs.viewBox, '0 0 120 120');
    assert.equal(svg.attrs.xmlns, 'http://www.w3.org/2000/svg');
    const [stem, ...rest] = elements(svg);
    assert.deepEqual(stem.attrs, { d: 'M6 114Q10 40 40 22T114 6', fill: 'none', stroke: '#8a6112', 'stroke-width': '2' });
    const leaves = rest.filter((e) => e.tag === 'path');
    assert.equal(leaves.length, 8);
    const turns = leaves.map((l) => {
      assert.equal(l.attrs.d, 'M0 0q7-9 16 0q-9 9-16 0z');
      assert.equal(l.attrs.fill, '#8a6112');
      assert.equal(l.attrs.opacity, '.8');
      return /^translate\((\S+) (\S+)\) rotate\((\S+)\)$/.exec(l.attrs.transform).slice(1).map(Number);
    });
    assert.deepEqual(turns, [[12, 86, -70], [16, 70, -110], [22, 54, -60], [30, 40, -100], [44, 28, -40],
      [58, 20, -80], [74, 13, -20], [90, 9, -60]]);
    const dots = rest.filter((e) => e.tag === 'circle').map((c) => [c.attrs.cx, c.attrs.cy, c.attrs.r, c.attrs.fill]);
    assert.deepEqual(dots, [['40', '22', '3', '#8a6112'], ['20', '62', '2.5', '#8a6112'], ['82', '11', '2.5', '#8a6112']]);
  });
});

test('deco: chevron fans as data URLs', async (t) => {
  const els = frame('deco-navy');

  await t.test('two rectangles and a fan at the middle of the top and bottom edges', () => {
    assert.deepEqual(els.slice(0, 2).map((x) => x.list), [inset(3, u(0.35), NAVY.acc), inset(4.4, u(0.35), NAVY.acc)]);
    const [top, bottom] = els.slice(2);
    assert.equal(els.length, 4);
    for (const [f, edge, transform] of [[top, 'top', 'translateX(-50%)'], [bottom, 'bottom', 'translateX(-50%) scaleY(-1)']]) {
      assert.equal(f.s[edge], '0');
      assert.equal(f.s.left, '50%');
      assert.equal(f.s.width, u(24));
      assert.equal(f.s.height, u(9));
      assert.equal(f.s.transform, transform);
      assert.match(f.s.background, /^url\('[^']*'\) center\/contain no-repeat$/);
    }
    assert.equal(top.s.background, bottom.s.background);
  });

  await t.test('the fan SVG survives the URL encoding with no raw quote, space or bracket', () => {
    const { raw, svg } = fromURL(els[2].s.background);
    assert.doesNotMatch(raw, /['" <>]/);
    assert.ok(raw.includes('%23e9bd52'), 'the # of the colour is encoded');
    const root = elements(parse(svg))[0];
    assert.equal(root.attrs.xmlns, 'http://www.w3.org/2000/svg');
    assert.equal(root.attrs.viewBox, '0 0 240 90');
    const g = elements(root)[0];
    assert.deepEqual(g.attrs, { fill: 'none', stroke: NAVY.acc, 'stroke-width': '3' });
    assert.equal(elements(g)[0].attrs.d, 'M20 30h200M40 30l80 50l80-50M70 30l50 32l50-32M100 30l20 14l20-14');
  });
});

test('jerusalem: the skyline', async (t) => {
  const els = frame('jerusalem-teal');

  await t.test('a 3 u line and the skyline 3 u from the sides and bottom, 13 u high', () => {
    assert.deepEqual(els[0].list, inset(3, H, '#ebbd96'));
    const s = els[1].s;
    assert.deepEqual([s.left, s.right, s.bottom, s.height, s.opacity], [u(3), u(3), u(3), u(13), '.9']);
    // Repeated along the line at its own proportions, from the right, where a reader starts.
    assert.match(s.background, /^url\('[^']*'\) right bottom\/auto 100% repeat-x$/);
  });

  await t.test('the SVG: a walled city on y 70 and the base band, kept to its proportions', () => {
    const { raw, svg } = fromURL(els[1].s.background);
    assert.doesNotMatch(raw, /['" <>]/);
    const root = elements(parse(svg))[0];
    assert.equal(root.attrs.xmlns, 'http://www.w3.org/2000/svg');
    assert.equal(root.attrs.viewBox, '0 0 354 70');
    assert.equal(root.attrs.preserveAspectRatio, undefined);
    assert.equal(root.attrs.width, undefined);
    assert.equal(root.attrs.height, undefined);
    const shapes = all(root).filter((e) => e.tag !== 'g');
    assert.equal(all(root).find((e) => e.tag === 'g').attrs.fill, '#ebbd96');
    const rect = shapes.find((e) => e.tag === 'rect').attrs;
    assert.deepEqual([rect.x, rect.y, rect.width, rect.height], ['0', '62', '354', '8']);

    // Walk the outline (absolute M, H, V, L, Q only) and check its landmarks.
    const d = shapes.find((e) => e.tag === 'path').attrs.d;
    assert.match(d, /^M0 70V52.*H354V70Z$/);
    const pts = [];
    let x = 0;
    let y = 0;
    for (const [, c, args] of d.matchAll(/([MHVLQZ])([^MHVLQZ]*)/g)) {
      const n = args.trim() ? args.trim().split(/[\s,]+/).map(Number) : [];
      if (c === 'H') x = n[0];
      else if (c === 'V') y = n[0];
      else if (c === 'M' || c === 'L') [x, y] = n;
      else if (c === 'Q') {
        // The top of a quadratic curve from (x, y) over control (cx, cy) to (ex, ey).
        const [cx, cy, ex, ey] = n;
        pts.push([cx, (y + 2 * cy + ey) / 4]);
        [x, y] = [ex, ey];
      }
      pts.push([x, y]);
    }
    const height = (x0, x1) => 70 - Math.min(...pts.filter(([px]) => px >= x0 && px <= x1).map(([, py]) => py));
    assert.equal(height(0, 400), 54, 'the spire is the highest point');
    assert.equal(height(86, 88), 54);
    assert.equal(height(146, 178), 45, 'the dome');
    assert.equal(height(199, 201), 46, 'the pointed roof');
    assert.ok(pts.every(([px, py]) => px >= 0 && px <= 354 && py <= 70), 'nothing stands right of x 354');
    assert.equal(height(0, 13), 18, 'the wall at the left end');
    assert.equal(height(341, 354), 18, 'the wall at the right end');
  });
});

test('stars: the fixed star field', async (t) => {
  const stars = (design, inv, box) => frame(design, inv, box).slice(1);

  await t.test('19 stars, first, second and last as published', () => {
    const els = stars('stars-navy');
    assert.equal(els.length, 19);
    const at = (i) => els[i].list;
    const star = (x, y, w, h, o) => [['left', x + '%'], ['top', y + '%'], ['width', u(w)], ['height', u(h)], ['opacity', o]];
    assert.deepEqual(at(0), star('11.5', '24.4', '2.2', '2.3', '0.49'));
    assert.deepEqual(at(1), star('87.9', '58.9', '2.1', '1.7', '0.88'));
    assert.deepEqual(at(18), star('6.4', '35.6', '1.6', '1.8', '0.88'));
  });

  await t.test('all in the margins, never in the middle where the text is', () => {
    for (const { s } of stars('stars-navy')) {
      const x = parseFloat(s.left);
      const y = parseFloat(s.top);
      assert.ok(!(x > 16 && x < 84 && y > 12 && y < 88), `${x} ${y}`);
    }
  });

  await t.test('the same field on every card whatever its size, colours or text', () => {
    const places = (els) => els.map((x) => [x.s.left, x.s.top, x.s.width, x.s.height, x.s.opacity]);
    const a = places(stars('stars-navy'));
    assert.deepEqual(places(stars('stars-olive', { names: 'אחר', scale: 1.2 }, Core.boxFor('wide', true))), a);
    assert.deepEqual(places(stars('stars-plum', { type: 'mt-birth' }, Core.boxFor('sq', true))), a);
  });

  await t.test('each holds the star in the accent, 100% of its box, without a namespace', () => {
    for (const { el } of stars('stars-olive')) {
      assert.equal(el.attrs.class, 'fr st');
      const svg = elements(el)[0];
      assert.deepEqual(svg.attrs, { viewBox: '0 0 24 24', width: '100%', height: '100%' });
      const p = elements(svg)[0].attrs;
      assert.equal(p.fill, '#666422');
      assert.equal(p.d, 'M12 2l2.9 6.3 6.9.8-5.1 4.7 1.4 6.8L12 17.3 5.9 20.6l1.4-6.8L2.2 9.1l6.9-.8z');
    }
  });
});

test('art pieces', async (t) => {
  // The frame layer of a design with its SVG data URLs decoded, and every colour in it.
  const layer = (design) => Core.render({ type: 'wedding', design }, A5).split('<span class="bsd"')[0]
    .replace(/url\('data:image\/svg\+xml,([^']*)'\)/g, (m, svg) => decodeURIComponent(svg));
  const colours = (html) => new Set([...html.matchAll(/#[0-9a-f]{6}\b/g)].map((m) => m[0]));

  await t.test('every frame in every colour set carries the colours of that set and no custom property of the art', () => {
    for (const f of Core.FRAMES) {
      for (const p of Core.PAL) {
        const html = layer(`${f.id}-${p.id}`);
        assert.doesNotMatch(html, /var\(--(acc|soft)\)/, `${f.id}-${p.id}`);
        const own = [...colours(html)].filter((c) => ![p.bg, p.bg2, p.ink, p.acc, p.soft].includes(c));
        assert.deepEqual(own, [], `${f.id}-${p.id}`);
      }
    }
  });

  await t.test('a frame drawn of art pieces shows the accent and the soft colour of its set', () => {
    for (const id of ['chuppah', 'scroll', 'pomegranate', 'olive', 'wheat', 'cradle', 'watercolour', 'bunting', 'monogram', 'artdeco']) {
      for (const p of [Core.PAL[0], Core.PAL[1]]) {
        const seen = colours(layer(`${id}-${p.id}`));
        assert.ok(seen.has(p.acc) && seen.has(p.soft), `${id}-${p.id}: ${[...seen]}`);
      }
    }
  });
});

test('monogram', async (t) => {
  const mono = (names) => {
    const els = frame('monogram-navy', { names });
    const m = els.find((x) => hasClass(x.el, 'mono'));
    return { els, m, letters: m ? m.el.children.filter((c) => typeof c === 'string').join('') : '' };
  };

  await t.test('the initials of the names: the two lines of a couple, two names joined by ו, one name', () => {
    const cases = [
      ['החתן משה\nעב״ג\nהכלה רחל', 'מר'],
      ['החתן משה\nוהכלה רחל', 'מר'],
      ['משה ורחל', 'מר'],
      ['דוד ושרה כהן', 'דש'],
      ['יהונתן אליעזר בן-חיים כהן', 'י'],
      ['נועה תחי׳', 'נ'],
      ['ידידנו היקר אברהם ומשפחתו הי״ו', 'א'],
      ['ויקטור לוי', 'ו'],
      ['anna & ben', 'A'],
      ['אבי\nבני\nגדי', 'אב'],
    ];
    for (const [names, want] of cases) assert.equal(mono(names).letters, want, names);
  });

  await t.test('names still to be filled in, or none, show the ring alone', () => {
    for (const names of ['החתן ___\nעב״ג\nהכלה ___', '___ ו___ ___', '', undefined]) {
      const { els, m } = mono(names);
      assert.equal(m, undefined, String(names));
      assert.equal(els.length, 2);
      assert.match(els[1].s.background, /^url\('data:image\/svg\+xml,/);
    }
  });

  await t.test('the letters are escaped, and set smaller when there are two', () => {
    assert.ok(!Core.render({ design: 'monogram-navy', names: '<b>' }, A5).includes('<b>'));
    assert.match(mono('משה').m.s['font-size'], /\* 49\.6\)$/);
    assert.match(mono('משה ורחל').m.s['font-size'], /\* 33\.6\)$/);
  });

  await t.test('a thin line around; the ring and its letters light, 80 u across, or 80% of a low card', () => {
    const cases = [['a5', false, 80], ['story', true, 80], ['sq', true, 80], ['wide', true, 50]];
    for (const [size, image, d] of cases) {
      const els = frame('monogram-navy', { names: 'משה' }, Core.boxFor(size, image));
      assert.deepEqual(els[0].list, inset(3.4, H, NAVY.soft), size);
      const [ring, letters] = [els[1].s, els[2].s];
      for (const s of [ring, letters]) assert.deepEqual([s.top, s.left, s.width, s.height], ['50%', '50%', u(d), u(d)], size);
      assert.equal(ring.transform, 'translate(-50%,-50%)');
      assert.equal(Number(ring.opacity), 0.4);
      assert.ok(Number(letters.opacity) <= 0.2, 'the letters are light');
      assert.match(fromURL(ring.background).svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 100 100">/);
    }
  });

  await t.test('the ring and the letters alone are marked to lie under the text, in no other frame', () => {
    const under = Core.FRAMES.flatMap((f) => frame(f.id + '-navy', { names: 'משה' })
      .filter((x) => hasClass(x.el, 'under')).map((x) => `${f.id} ${x.el.attrs.class}`));
    assert.deepEqual(under, ['monogram fr under', 'monogram fr under mono']);
  });
});

test('art deco: stepped corners and parallel lines', async (t) => {
  const els = frame('artdeco-navy');

  await t.test('two lines along each edge, centred 3.06 and 4.66 u in, between 6.8 u corner pieces mirrored to their corners', () => {
    const at = (d) => `calc(${u(d)} - ${H} / 2)`;
    const along = (side, d) => [[side, at(d)], ['left', u(6.6)], ['right', u(6.6)], ['height', H]];
    const down = (side, d) => [[side, at(d)], ['top', u(6.6)], ['bottom', u(6.6)], ['width', H]];
    const lines = [];
    for (const [d, c] of [[3.06, NAVY.acc], [4.66, NAVY.soft]]) {
      for (const l of [along('top', d), along('bottom', d), down('left', d), down('right', d)]) lines.push([...l, ['background', c]]);
    }
    assert.deepEqual(els.slice(0, 8).map((e) => e.list), lines);
    const corners = els.slice(8);
    assert.deepEqual(corners.map(({ s }) => [Object.keys(s).filter((k) => !['width', 'height', 'transform', '--hair'].includes(k)).join('+'),
      s.transform || 'none']), [['top+left', 'none'], ['top+right', 'scaleX(-1)'], ['bottom+left', 'scaleY(-1)'],
      ['bottom+right', 'scale(-1,-1)']]);
    for (const { s } of corners) assert.deepEqual([s.width, s.height, s['--hair']], [u(6.8), u(6.8), H]);
  });

  await t.test('the stepped lines of a corner leave the box where the edge lines meet it, as thin as they are', () => {
    const svg = elements(els[8].el)[0];
    assert.equal(svg.attrs.viewBox, '0 0 68 68');
    const group = elements(svg)[0];
    assert.equal(group.attrs['stroke-width'], 'var(--hair)');
    const steps = elements(group);
    for (const p of steps) assert.equal(p.attrs['vector-effect'], 'non-scaling-stroke');
    const [outer, inner] = steps.map((p) => p.attrs.d);
    // 10 SVG units to a card unit: each line starts on the box edge at its line's depth
    // and ends on the other edge at the same depth.
    assert.match(outer, /^M68 30\.6H.*H30\.6V68$/);
    assert.match(inner, /^M68 46\.6H.*H46\.6V68$/);
  });

  await t.test('the text room keeps 3 u inside the inner line and clear of the corner pieces', () => {
    const room = Core.FRAMES.find((f) => f.id === 'artdeco').room;
    assert.ok(room.pad[1] >= 4.66 + 0.06 + 3);
    assert.ok(room.pad[0] >= 6.8 + 1 && room.pad[2] >= 6.8 + 1);
  });
});
