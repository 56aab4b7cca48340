'use strict';
// Cards kept as drafts: which cards hold work that no saved item has, and how a draft is
// added to the saved list (one per window, never twice the same card) and opened again.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Core = global.Core = require(path.join(root, 'web', 'engine', 'core.js'));
global.Changes = require(path.join(root, 'web', 'editor', 'changes.js'));
const Drafts = require(path.join(root, 'web', 'editor', 'drafts.js'));

const blank = (type, more) => Object.assign(Core.blank(type), more);
const SAVED = blank('wedding', { id: 's1', names: 'דוד ושרה', saved: '2027-01-01T10:00:00.000Z' });

test('a card is unsaved when it holds work that no saved item has', () => {
  const cases = [
    ['a new card', blank('wedding'), false],
    ['a new card in another design', blank('wedding', { design: 'stars-plum' }), false],
    ['a new card with the evening switch turned on and off again', blank('wedding', { evening: false }), false],
    ['a new card with names typed', blank('wedding', { names: 'יוסי' }), true],
    ['a new card with a guest list', blank('wedding', { guests: { line: '', names: ['א'] } }), true],
    ['a saved card as saved', { ...SAVED }, false],
    ['a saved card with its members in another order', Object.fromEntries(Object.entries(SAVED).reverse()), false],
    ['a saved card changed since', { ...SAVED, place: 'אולם הגן' }, true],
    ['nothing', null, false],
  ];
  for (const [what, card, unsaved] of cases) assert.equal(Drafts.unsaved(card, [SAVED]), unsaved, what);
});

test('a draft is kept once per window and opens as the card it was', () => {
  const card = { ...SAVED, place: 'אולם הגן' };
  const one = Drafts.keep([SAVED], card, 'w1');
  assert.equal(one.length, 2);
  const d = one[0];
  assert.equal(d.draft, true);
  assert.equal(d.of, 's1');
  assert.equal(d.from, 'w1');
  assert.notEqual(d.id, 's1', 'a draft has an id of its own, so the saved card stays');
  assert.deepEqual(Drafts.cardOf(d), Object.fromEntries(Object.entries(card).filter(([k]) => k !== 'saved')));
  assert.equal(Drafts.keep(one, card, 'w2'), one, 'the same card word for word is not kept twice');
  const newer = Drafts.keep(one, { ...card, place: 'אולם אחר' }, 'w1');
  assert.deepEqual(newer.filter(Drafts.isDraft).map((x) => x.place), ['אולם אחר'], "a window's newer draft replaces its older one");
  assert.equal(Drafts.keep([SAVED], { ...SAVED }, 'w1').length, 1, 'a saved card needs no draft');
  assert.deepEqual(Drafts.added(one, newer).map((x) => x.place), ['אולם אחר']);
  assert.deepEqual(Drafts.added(one, one), []);
});
