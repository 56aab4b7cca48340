// JSON text as the program writes it: compact, with <, >, & and U+2028/U+2029 escaped
// inside strings so that a reply can never be read as markup or break a script line.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::json {

// A JSON string literal for text.
std::string quote(std::string_view text);

// An object from raw JSON member values; keys come out in sorted order.
std::string object(const std::map<std::string, std::string>& members);

// An array from raw JSON element values, in the given order.
std::string array(const std::vector<std::string>& elements);

// An array of strings.
std::string strings(const std::vector<std::string>& texts);

// When text holds U+2028 or U+2029 at byte i, appends its JSON escape to out and returns
// the bytes it took (3); otherwise appends nothing and returns 0. These two break a line
// inside a script element, so every JSON text put into a page escapes them.
std::size_t escapeLineSeparator(std::string& out, std::string_view text, std::size_t i);

// True when two object keys are the same but for the letter case of ASCII letters: records
// are read with their member names matched so.
bool sameKey(std::string_view a, std::string_view b);

// The JSON grammar is checked by this program's own scanner, which reads no byte past the
// text it is given and takes every text a browser's JSON.stringify writes: escapes of lone
// surrogates ("\ud800") and numbers of any size (1e99999) are valid, as the grammar says.

// Where the JSON value that starts at text[pos] ends (one past its last byte), or nothing
// when no complete value starts there. White space before the value is skipped; nothing
// after it is read. Nesting has no depth limit and uses no recursion.
std::optional<std::size_t> valueEnd(std::string_view text, std::size_t pos = 0);

// True when text is exactly one JSON value, with nothing but white space around it.
bool valid(std::string_view text);

// The text of a JSON string literal (quotes included) that valueEnd accepted: escapes
// resolved, a lone surrogate as U+FFFD, other bytes as they are.
std::string text(std::string_view literal);

// The parts of a value that valueEnd accepted (white space around it allowed), each as its
// exact bytes; both take only such text, so they check nothing themselves.
struct Member {
  std::string key;         // the key's text, escapes resolved
  std::string_view value;  // the member's value
};
// The members of an object, in order (duplicates kept); empty for any other value.
std::vector<Member> members(std::string_view validValue);
// The elements of an array, in order; empty for any other value.
std::vector<std::string_view> elements(std::string_view validValue);

// A valid JSON value with the white space between tokens removed and the escaping above
// applied inside strings; every token keeps its bytes otherwise.
std::string compact(std::string_view validJson);

// What can still be read of a JSON object cut short or damaged after some point: the
// elements of the array held by its member key (matched exactly), in order, each one a
// whole value read with valueEnd, up to the first that is not. Members before key are
// stepped over; a member that is not whole before key ends the search. Empty when the
// text is no object or the member is not there.
std::vector<std::string_view> wholeElements(std::string_view text, std::string_view key);

}  // namespace app::json
