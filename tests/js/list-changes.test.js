'use strict';
// Changes to the saved list laid over another copy of it: what one window did survives
// what another stored meanwhile, and taking a step back touches only that step.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Changes = require(path.join(root, 'web', 'editor', 'changes.js'));

const it = (id, names) => ({ id, type: 'wedding', names });
const A = it('a', 'א'), B = it('b', 'ב'), C = it('c', 'ג'), Z = it('z', 'ז');
const ids = (items) => items.map((x) => x.id + ':' + x.names);

// [what, base, mine, theirs, expected]
const CASES = [
  ['a card saved here is put first over a card saved there', [A], [B, A], [Z, A], ['b:ב', 'z:ז', 'a:א']],
  ['a card deleted here goes there too', [A, B], [A], [Z, A, B], ['z:ז', 'a:א']],
  ['a card changed here replaces the same card there in its place', [A, B], [A, it('b', 'ב2')], [Z, A, B], ['z:ז', 'a:א', 'b:ב2']],
  ['nothing changed here takes theirs whole', [A], [A], [Z, B], ['z:ז', 'b:ב']],
  ['a delete here of a card changed there keeps their version', [A], [], [it('a', 'א2')], ['a:א2']],
  ['a change here of a card deleted there brings it back', [A, B], [it('a', 'א2'), B], [B], ['a:א2', 'b:ב']],
  ['both changed one card: theirs stays, mine comes first under an id of its own', [A], [it('a', 'שלי')], [it('a', 'שלהם')], ['?:שלי', 'a:שלהם']],
  ['the same change on both sides is kept once', [A], [it('a', 'א2')], [it('a', 'א2')], ['a:א2']],
];

test('changes laid over another copy of the list', async (t) => {
  for (const [what, base, mine, theirs, expected] of CASES) {
    await t.test(what, () => {
      const out = ids(Changes.apply(Changes.diff(base, mine), theirs));
      assert.deepEqual(out.map((s) => (expected.includes(s) ? s : '?:' + s.split(':')[1])), expected);
      if (expected.some((s) => s.startsWith('?:'))) {
        const fresh = out.find((s) => !expected.includes(s)).split(':')[0];
        assert.match(fresh, /^[0-9a-z]{5,}$/);
        assert.notEqual(fresh, 'a');
      }
    });
  }
});

test('a step taken back', async (t) => {
  await t.test('a deleted card comes back in its place among cards saved since', () => {
    const step = Changes.diff([A, B, C], [A, C]);
    const now = [Z, A, C]; // another window saved Z meanwhile
    assert.deepEqual(ids(Changes.apply(Changes.reverse(step), now)), ['z:ז', 'a:א', 'b:ב', 'c:ג']);
  });
  await t.test('taking back a save removes only the card it added', () => {
    const step = Changes.diff([A], [B, A]);
    assert.deepEqual(ids(Changes.apply(Changes.reverse(step), [Z, B, A])), ['z:ז', 'a:א']);
  });
  await t.test('taking back a replaced list brings the old one back and keeps a later card', () => {
    const step = Changes.diff([A, B], [C]);
    assert.deepEqual(ids(Changes.apply(Changes.reverse(step), [Z, C])), ['a:א', 'b:ב', 'z:ז']);
  });
  await t.test('items without an id are left where they are', () => {
    const odd = [{ names: 'בלי מזהה' }, A];
    assert.deepEqual(Changes.apply(Changes.diff([A], []), odd), [{ names: 'בלי מזהה' }]);
  });
});
