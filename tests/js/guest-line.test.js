'use strict';
// The guest line of the engine: its text from the template, its place first in the card's
// text, its escaping, and that a card drawn without a guest is the card of before.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Core = require(path.join(root, 'web', 'engine', 'core.js'));
const { parse, elements, hasClass, all } = require('./lib/markup.js');

const A5 = Core.boxFor('a5', false);
const inv = (guests) => Object.assign(Core.blank('wedding'), { design: 'classic-navy', guests });
const innerArea = (html) => all(parse(html)).find((e) => hasClass(e, 'in'));
const textOf = (node) => node.children.map((c) => (typeof c === 'string' ? c : c.tag === 'br' ? '\n' : textOf(c))).join('');
const entities = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');

test('the guest line text', () => {
  const cases = [
    [{ line: 'לכבוד {שם}', names: [] }, 'דני כהן', 'לכבוד דני כהן'],
    [{ line: '{שם} ו{שם} היקרים', names: [] }, 'Ann', 'Ann וAnn היקרים'],
    [{ line: 'לאורחינו היקרים', names: [] }, 'דני', 'לאורחינו היקרים'],
    [{ names: ['x'] }, 'Ann Lee', 'לכבוד Ann Lee'],
    [undefined, 'רות', 'לכבוד רות'],
    [{ line: 'לכבוד {שם}' }, '$& $1 {שם}', 'לכבוד $& $1 {שם}'],
  ];
  for (const [guests, name, want] of cases) assert.equal(Core.guestText(inv(guests), name), want, JSON.stringify([guests, name]));
});

test('the guest line on the card', async (t) => {
  await t.test('stands first in the text, and only when a guest is given', () => {
    const i = inv({ line: 'לכבוד {שם}', names: ['דני'] });
    const withGuest = elements(innerArea(Core.render(i, A5, 'דני כהן')));
    assert.ok(hasClass(withGuest[0], 'guest'));
    assert.equal(textOf(withGuest[0]), 'לכבוד דני כהן');
    assert.equal(withGuest.filter((e) => hasClass(e, 'guest')).length, 1);
    // Without the third argument, or with a non-text one, the card is the card of before.
    const plain = Core.render(i, A5);
    assert.ok(!plain.includes('class="guest"'));
    for (const other of [undefined, null, 3, ['דני']]) assert.equal(Core.render(i, A5, other), plain);
    assert.deepEqual(elements(innerArea(plain)), withGuest.slice(1));
  });

  await t.test('escapes every name like every other text', () => {
    const names = ['<b>x</b>', '</p><script>alert(1)</script>', '"&\'', 'a<br>b'];
    for (const name of names) {
      const html = Core.render(inv({ line: 'לכבוד {שם}' }), A5, name);
      assert.ok(!/<(b|script)\b/.test(html.replace(/<br>/g, '')), name);
      const guest = elements(innerArea(html))[0];
      assert.equal(entities(textOf(guest)), 'לכבוד ' + name);
    }
  });

  await t.test('a long name may wrap anywhere rather than widen the card', () => {
    const guest = elements(innerArea(Core.render(inv({}), A5, 'א'.repeat(500))))[0];
    assert.match(guest.attrs.style, /overflow-wrap:anywhere/);
    assert.equal(textOf(guest), 'לכבוד ' + 'א'.repeat(500));
  });
});

test('the kit parts of a guest', () => {
  const job = { inv: inv({ line: 'לכבוד {שם}', names: ['דני'] }), image: true };
  const plain = Core.kitParts(job);
  // A parts list in the second place is ignored, as before.
  assert.deepEqual(Core.kitParts(job, ['a', 'b']), plain);
  assert.deepEqual(Core.kitParts(job, null), plain);
  const guest = Core.kitParts(job, 'Ann Lee');
  assert.equal(guest.title, plain.title);
  assert.equal(guest.css, plain.css);
  assert.equal(guest.body, Core.render(job.inv, Core.boxFor(job.inv.size, true), 'Ann Lee'));
});
