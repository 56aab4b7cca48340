'use strict';
// Reading a guest list: the text of a file's bytes in the encodings spreadsheet programs
// save, CSV fields and header rows, pasted names, repeats and the size limit.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const GuestList = require(path.join(root, 'web', 'editor', 'guest-list.js'));

// Windows-1255 bytes of a text of ASCII and Hebrew letters (א is 0xE0 ... ת is 0xFA).
function cp1255(s) {
  return Uint8Array.from([...s].map((ch) => {
    const c = ch.codePointAt(0);
    if (c < 0x80) return c;
    if (c >= 0x5d0 && c <= 0x5ea) return 0xe0 + (c - 0x5d0);
    throw new Error('not in the fixture table: ' + ch);
  }));
}
const utf8 = (s) => new TextEncoder().encode(s);
const withBOM = (s) => Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8(s)]);
function utf16le(s) {
  const out = [0xff, 0xfe];
  for (const ch of s) out.push(ch.charCodeAt(0) & 0xff, ch.charCodeAt(0) >> 8);
  return Uint8Array.from(out);
}

test('the text of a file in each encoding', () => {
  const text = 'שם,טלפון\r\nדוד כהן,050';
  const cases = [
    ['Windows-1255', cp1255(text)],
    ['UTF-8', utf8(text)],
    ['UTF-8 with a byte-order mark', withBOM(text)],
    ['UTF-16 with a byte-order mark', utf16le(text)],
  ];
  for (const [what, bytes] of cases) assert.equal(GuestList.decode(bytes), text, what);
  assert.equal(GuestList.decode(utf8('David, Sarah')), 'David, Sarah');
});

test('CSV files as spreadsheet programs save them', async (t) => {
  await t.test('Windows-1255 with first and last names in two columns, quoted fields and CRLF', () => {
    const csv = 'טלפון,שם פרטי,שם משפחה\r\n050,דוד,כהן\r\n052,"רחל, שרה",לוי\r\n053,,אברהם\r\n';
    assert.deepEqual(GuestList.fromFile(cp1255(csv), 'אורחים.csv'),
      { names: ['דוד כהן', 'רחל, שרה לוי', 'אברהם'], repeats: 0, dropped: [], error: '' });
  });

  await t.test('UTF-8 with a byte-order mark before a header "Name"', () => {
    const got = GuestList.fromFile(withBOM('Name,Phone\nDavid Levi,1\nמשפחת כהן,2\n'), 'list.CSV');
    assert.deepEqual(got.names, ['David Levi', 'משפחת כהן']);
  });

  await t.test('a text file is one name a line, commas and all', () => {
    const got = GuestList.fromFile(cp1255('כהן, דוד\r\nלוי, רחל\r\n'), 'names.txt');
    assert.deepEqual(got.names, ['כהן, דוד', 'לוי, רחל']);
  });

  await t.test('files that are no list of names are refused with a message', () => {
    const cases = [
      [utf8('a'), 'guests.xlsx', 'CSV'],
      [Uint8Array.from([0x50, 0x4b, 0x03, 0x04, 0, 0, 0x14, 0]), 'guests.csv', 'לא נראה'],
      [new Uint8Array(3 * 1024 * 1024).fill(0x41), 'big.txt', 'גדול מדי'],
    ];
    for (const [bytes, name, words] of cases) {
      const got = GuestList.fromFile(bytes, name);
      assert.deepEqual(got.names, [], name);
      assert.match(got.error, new RegExp(words), name);
    }
  });
});

test('which column holds the name', () => {
  const cases = [
    ['a header "שם"', 'שם,טלפון\nדוד,050\nרחל,052', true, ['דוד', 'רחל']],
    ['a header "NAME" after another column, semicolons', 'phone;NAME\n050;David\n052;Sarah', true, ['David', 'Sarah']],
    ['"שם" wins over first and last names', 'שם פרטי,שם,שם משפחה\nדוד,משפחת לוי,כהן', true, ['משפחת לוי']],
    ['a first name column alone', 'טלפון,שם פרטי\n1,דוד', true, ['דוד']],
    ['no header: the first column', 'דוד כהן,050\nרחל לוי,052', true, ['דוד כהן', 'רחל לוי']],
    ['tabs between the fields', 'כתובת\tשם\nירושלים\tדוד\n', true, ['דוד']],
    ['pasted from a spreadsheet with a header', 'שם\tטלפון\nדוד\t050\n', false, ['דוד']],
    ['pasted from a spreadsheet without one', 'דוד\t050\nרחל\t052', false, ['דוד', 'רחל']],
    ['pasted lines under a header line', 'Name\nDavid\nSarah', false, ['David', 'Sarah']],
    ['pasted lines: spaces, empty lines', '  דוד   כהן \n\n\t\n רחל\r\n   \n', false, ['דוד כהן', 'רחל']],
  ];
  for (const [what, text, table, names] of cases) assert.deepEqual(GuestList.read(text, table).names, names, what);
});

test('CSV fields', () => {
  const cases = [
    ['"כהן, דוד",050', [['כהן, דוד', '050']]],
    ['"הרב ""הגדול""",1', [['הרב "הגדול"', '1']]],
    ['ש"ץ משה,1', [['ש"ץ משה', '1']]],
    ['"דוד\nכהן",1\r\nרחל,2', [['דוד\nכהן', '1'], ['רחל', '2']]],
    ['a,,c\nlast', [['a', '', 'c'], ['last']]],
    ['"unclosed, to the end', [['unclosed, to the end']]],
  ];
  for (const [text, rows] of cases) assert.deepEqual(GuestList.rows(text, ','), rows, text);
  assert.deepEqual(GuestList.read('שם\n"דוד\nכהן"\n', true).names, ['דוד כהן']);
});

test('a name met again is kept once, and the note says how many were taken out', () => {
  const got = GuestList.read('דוד\nרחל\nדוד\n  דוד \nרחל\nדוד  כהן\nדוד כהן', false);
  assert.deepEqual(got, { names: ['דוד', 'רחל', 'דוד כהן'], repeats: 4, dropped: ['דוד', 'רחל', 'דוד כהן'], error: '' });
  assert.match(GuestList.repeatsNote(4), /הושמטו 4 /);
  assert.equal(GuestList.repeatsNote(2, ['דוד', 'Sarah']), 'הושמטו 2 שמות שחזרו על עצמם (\u2068דוד\u2069, \u2068Sarah\u2069): כל אורח נשמר פעם אחת.');
  // Kept, every repeat is a guest of its own, in the order met.
  assert.deepEqual(GuestList.read('דוד\nרחל\nדוד', false, true).names, ['דוד', 'רחל', 'דוד']);
  assert.match(GuestList.repeatsNote(1), /שם אחד/);
  assert.equal(GuestList.repeatsNote(0), '');
});

test('at most 1,000 guests', () => {
  const lines = (n) => Array.from({ length: n }, (_, i) => 'אורח ' + (i + 1));
  const thousand = GuestList.read(lines(1000).join('\n'), false);
  assert.equal(thousand.names.length, 1000);
  assert.equal(thousand.error, '');
  // Repeats are not counted against the limit.
  assert.equal(GuestList.read(lines(1000).concat(['אורח 7']).join('\n'), false).error, '');
  const over = GuestList.read('שם\n' + lines(1001).join('\n'), true);
  assert.match(over.error, /1,001/);
  assert.match(over.error, /1,000/);
});
