// The query language in the page's script: the same words, the same errors, the same matches
// as the Find program's C++ (letters a to z without regard to case, every other character as
// it is; the page's text is Unicode, the PC characters each one character of it).
#include "sort/page_query.h"

namespace qz9 {

// Gives the page a search language as one global object, KoravelQuery, whose helpers stay private
// inside its function. parse splits the text into words and makes each a term with a kind, or
// returns the first error. prepare turns a row into upper-case texts, a size in bytes and a date
// number, so that this work is done once a row and not at each key press. matches then wants every
// plain term to hold and every term with "-" before it to fail; a query without terms matches all
// rows. Both sides are put in upper case, and comparing depends on that.
const char* const PageQueryScript = R"(var KoravelQuery = (function () {
  'use strict';
  var MAX = 9223372036854775807n;

  function upper(text) {
    return text.replace(/[a-z]+/g, function (s) { return s.toUpperCase(); });
  }
  function isDigit(c) { return c >= '0' && c <= '9'; }

  // The whole text against a pattern: * any run of characters, ? exactly one.
  function wildcard(pattern, text) {
    var p = 0, t = 0, star = -1, resume = 0;
    while (t < text.length) {
      if (p < pattern.length && pattern.charAt(p) === '*') {
        star = p++;
        resume = t;
      } else if (p < pattern.length && (pattern.charAt(p) === '?' || pattern.charAt(p) === text.charAt(t))) {
        p++;
        t++;
      } else if (star >= 0) {
        p = star + 1;
        t = ++resume;
      } else {
        return false;
      }
    }
    while (p < pattern.length && pattern.charAt(p) === '*') p++;
    return p === pattern.length;
  }

  function daysInMonth(year, month) {
    var days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
    if (month < 1 || month > 12) return 0;
    var leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    return days[month - 1] + (month === 2 && leap ? 1 : 0);
  }

  // One to most digits at at.i; -1 when there are none or more.
  function readNumber(text, at, most) {
    var start = at.i, value = 0;
    while (at.i < text.length && isDigit(text.charAt(at.i)) && at.i - start < most)
      value = value * 10 + (text.charCodeAt(at.i++) - 48);
    if (at.i === start || (at.i < text.length && isDigit(text.charAt(at.i)))) return -1;
    return value;
  }

  // A year (1987, or 87), a month (1987-06) or a day (1987-06-14) as its first and last day.
  function readPeriod(text, term) {
    var at = {i: 0};
    var year = readNumber(text, at, 4);
    if (year < 0) return false;
    if (at.i === 2) year += year >= 80 ? 1900 : 2000;
    else if (at.i !== 4) return false;
    var month = 0, day = 0;
    if (at.i < text.length) {
      if (text.charAt(at.i++) !== '-') return false;
      month = readNumber(text, at, 2);
      if (month < 1 || month > 12) return false;
      if (at.i < text.length) {
        if (text.charAt(at.i++) !== '-') return false;
        day = readNumber(text, at, 2);
        if (day < 1 || day > daysInMonth(year, month)) return false;
        if (at.i !== text.length) return false;
      }
    }
    var base = year * 10000;
    if (month === 0) {
      term.firstDay = base + 101;
      term.lastDay = base + 1231;
    } else if (day === 0) {
      term.firstDay = base + month * 100 + 1;
      term.lastDay = base + month * 100 + daysInMonth(year, month);
    } else {
      term.firstDay = term.lastDay = base + month * 100 + day;
    }
    return true;
  }

  // Digits and nothing, K or M after them, as bytes (exact: a BigInt).
  function readSize(number, term) {
    var unit = 1n;
    var last = number.charAt(number.length - 1);
    if (number.length > 0 && (last === 'K' || last === 'M')) {
      unit = last === 'K' ? 1024n : 1048576n;
      number = number.substring(0, number.length - 1);
    }
    var wrong = 'a size is a number of bytes, or of K or M (size>100K)';
    if (number.length === 0) return wrong;
    var value = 0n;
    for (var i = 0; i < number.length; i++) {
      if (!isDigit(number.charAt(i))) return wrong;
      var digit = BigInt(number.charCodeAt(i) - 48);
      if (value > (MAX - digit) / 10n) return 'that size is too large';
      value = value * 10n + digit;
    }
    if (value > MAX / unit) return 'that size is too large';
    term.size = value * unit;
    return '';
  }

  function readComparison(text, term) {
    var forms = [['>=', 'GreaterOrEqual'], ['<=', 'LessOrEqual'], ['>', 'Greater'], ['<', 'Less'], ['=', 'Equal']];
    for (var k = 0; k < forms.length; k++) {
      if (text.substring(0, forms[k][0].length) === forms[k][0]) {
        term.comparison = forms[k][1];
        return forms[k][0].length;
      }
    }
    return 0;
  }

  // The words: blanks between them, "-" before one to leave out, quotes around phrases.
  function splitWords(text) {
    var words = [], i = 0;
    while (i < text.length) {
      if (text.charAt(i) === ' ') {
        i++;
        continue;
      }
      var w = {text: '', exclude: false, phrase: false, quoted: false};
      if (text.charAt(i) === '-' && i + 1 < text.length && text.charAt(i + 1) !== ' ') {
        w.exclude = true;
        i++;
      }
      w.phrase = text.charAt(i) === '"';
      var open = false;
      for (; i < text.length && (open || text.charAt(i) !== ' '); i++) {
        if (text.charAt(i) === '"') {
          open = !open;
          w.quoted = true;
        } else {
          w.text += text.charAt(i);
        }
      }
      if (open) return null;
      words.push(w);
    }
    return words;
  }

  function readTerm(w, term) {
    term.exclude = w.exclude;
    var up = upper(w.text);
    if (w.phrase) {
      term.kind = 'text';
      term.text = up;
      return '';
    }
    if (up.substring(0, 5) === 'DISK:' || up.substring(0, 4) === 'CAT:') {
      var disk = up.charAt(0) === 'D';
      term.kind = disk ? 'disk' : 'category';
      term.text = up.substring(disk ? 5 : 4);
      return '';
    }
    var size = up.substring(0, 4) === 'SIZE', date = up.substring(0, 4) === 'DATE';
    if (size || date) {
      var length = readComparison(up.substring(4), term);
      if (length > 0) {
        var value = up.substring(4 + length);
        if (size) {
          term.kind = 'size';
          var why = readSize(value, term);
          return why === '' ? '' : w.text + ': ' + why + '.';
        }
        term.kind = 'date';
        if (!readPeriod(value, term)) return w.text + ': not a date (write 1987, 1987-06 or 1987-06-14).';
        return '';
      }
    }
    term.text = up;
    term.kind = !w.quoted && /[*?.]/.test(up) ? 'name' : 'text';
    return '';
  }

  function parse(text) {
    var words = splitWords(text);
    if (words === null) return {error: 'A quote is not closed: end the phrase with ".'};
    var terms = [];
    for (var k = 0; k < words.length; k++) {
      var term = {};
      var why = readTerm(words[k], term);
      if (why !== '') return {error: why};
      terms.push(term);
    }
    return {terms: terms};
  }

  function sizeBytes(text) {
    var m = /^([0-9]+)([Kk]?)$/.exec(String(text));
    if (!m) return -1;
    return parseInt(m[1], 10) * (m[2] === '' ? 1 : 1024);
  }

  function prepare(row) {
    var texts = [];
    for (var k = 0; k < row.texts.length; k++) texts.push(upper(row.texts[k]));
    var d = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/.exec(row.date);
    return {
      name: upper(row.name), base: row.base, disk: upper(row.disk), category: upper(row.category), texts: texts,
      size: sizeBytes(row.size),
      date: d ? parseInt(d[1], 10) * 10000 + parseInt(d[2], 10) * 100 + parseInt(d[3], 10) : 0
    };
  }

  function nameMatches(pattern, row) {
    var name = row.name, hasExtension = row.base >= 0;
    if (wildcard(pattern, name)) return true;
    if (pattern.indexOf('.') < 0) return hasExtension && wildcard(pattern, name.substring(0, row.base));
    // "README." is the name without an extension; "README.*" finds README too.
    if (pattern.charAt(pattern.length - 1) === '.')
      return !hasExtension && wildcard(pattern.substring(0, pattern.length - 1), name);
    if (!hasExtension && pattern.length >= 2 && pattern.substring(pattern.length - 2) === '.*')
      return wildcard(pattern.substring(0, pattern.length - 2), name);
    return false;
  }

  function compare(value, comparison, low, high) {
    switch (comparison) {
      case 'Less': return value < low;
      case 'LessOrEqual': return value <= high;
      case 'Equal': return value >= low && value <= high;
      case 'GreaterOrEqual': return value >= low;
      case 'Greater': return value > high;
    }
    return false;
  }

  function termMatches(term, row) {
    switch (term.kind) {
      case 'name': return nameMatches(term.text, row);
      case 'disk': return wildcard(term.text, row.disk);
      case 'category': return wildcard(term.text, row.category);
      case 'size': return row.size >= 0 && compare(row.size, term.comparison, term.size, term.size);
      case 'date': return row.date !== 0 && compare(row.date, term.comparison, term.firstDay, term.lastDay);
    }
    if (term.text === '') return true;
    if (term.text.indexOf('\u0000') >= 0) return false;
    for (var k = 0; k < row.texts.length; k++)
      if (row.texts[k].indexOf(term.text) >= 0) return true;
    return false;
  }

  function matches(query, row) {
    for (var k = 0; k < query.terms.length; k++)
      if (termMatches(query.terms[k], row) === query.terms[k].exclude) return false;
    return true;
  }

  return {parse: parse, prepare: prepare, matches: matches};
})();
)";

}  // namespace qz9
