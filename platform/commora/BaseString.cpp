/*
 * Implements the narrow and wide strings on top of the standard ones, with shared templates for
 * comparing, trimming and replacing. Lengths pass through NarrowLength or WideLength first, which
 * turn a negative length into a count up to the NUL. Set with text of the other width goes through
 * the two UTF-8 converters. Formatting differs by width: the narrow form measures first and then
 * writes, the wide form retries with a larger buffer.
 */
#include "commora/BaseString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

// Out of line, so the virtual tables live in the base library only.
CBaseStringA::~CBaseStringA() = default;
CBaseStringW::~CBaseStringW() = default;

namespace {

size_t NarrowLength(const char* text, int length) {
  // Null counts as empty whatever length was passed, so callers never read through it.
  if (!text) return 0;
  if (length < 0) return std::strlen(text);
  return static_cast<size_t>(length);
}

size_t WideLength(const wchar_t* text, int length) {
  if (!text) return 0;
  if (length < 0) return std::wcslen(text);
  return static_cast<size_t>(length);
}

// Folds only A to Z, independent of the locale, so the bytes of multi-byte UTF-8 characters stay
// untouched.
template <typename Ch>
Ch FoldAscii(Ch c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c - 'A' + 'a') : c;
}

template <typename S, typename Ch>
int EqualImpl(const S& mine, const Ch* text, size_t n, int flag) {
  // Equal sizes are required first; the comparisons below rely on it to stay inside both texts.
  if (mine.size() != n) return 0;
  if (flag & 1) {
    for (size_t i = 0; i < n; ++i)
      if (FoldAscii(mine[i]) != FoldAscii(text[i])) return 0;
    return 1;
  }
  return std::equal(mine.begin(), mine.end(), text) ? 1 : 0;
}

// Matches single units of the string, so a non-ASCII character listed for a UTF-8 string is
// treated as separate bytes.
template <typename S, typename Ch>
int RemoveCharsImpl(S& s, const Ch* chars, size_t count, int all) {
  if (!chars || count == 0) return 0;
  auto isListed = [&](Ch c) { return std::find(chars, chars + count, c) != chars + count; };
  size_t before = s.size();
  if (all) {
    s.erase(std::remove_if(s.begin(), s.end(), isListed), s.end());
  } else {
    size_t first = 0;
    while (first < s.size() && isListed(s[first])) ++first;
    // Stopping at first keeps a string made only of listed characters from being trimmed past its
    // start. Trimming spaces from "  a b " gives first = 2 and last = 5, which leaves "a b" and
    // returns 3.
    size_t last = s.size();
    while (last > first && isListed(s[last - 1])) --last;
    s = s.substr(first, last - first);
  }
  return static_cast<int>(before - s.size());
}

template <typename S, typename Ch>
int ReplaceImpl(S& s, const Ch* find, size_t findLength, const Ch* with, size_t withLength, int all) {
  // An empty pattern would match at every position and the loop would never end.
  if (!find || findLength == 0) return 0;
  // Both texts are copied before the string changes, so the arguments may point into it.
  S pattern(find, findLength);
  S replacement = with ? S(with, withLength) : S();
  int count = 0;
  for (size_t pos = s.find(pattern); pos != S::npos; pos = s.find(pattern, pos)) {
    s.replace(pos, findLength, replacement);
    // Continues behind the inserted text, so replacing "a" by "aa" terminates. Replacing "aa" by
    // "a" in "aaa" gives "aa" with a count of 1, as the new "a" is not matched again.
    pos += replacement.size();
    ++count;
    if (!all) break;
  }
  return count;
}

// Surrogates and values above 0x10FFFF are replaced first, so the branches only see encodable
// values. 0x20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string WideToUtf8(const wchar_t* text, int length) {
  size_t n = WideLength(text, length);
  std::string out;
  out.reserve(n);
  // Each wide character is converted on its own; surrogate pairs are not joined, and each half
  // becomes U+FFFD.
  for (size_t i = 0; i < n; ++i) AppendUtf8(out, static_cast<uint32_t>(text[i]));
  return out;
}

// The lead byte tells how many continuation bytes follow. After a bad sequence only one byte is
// skipped, so valid text behind it survives: C3 41 gives U+FFFD and then "A".
std::wstring Utf8ToWide(const char* text, int length) {
  size_t n = NarrowLength(text, length);
  std::wstring out;
  out.reserve(n);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    uint32_t cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out += static_cast<wchar_t>(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      // The bound is tested before the byte is read, so a sequence cut off at the end counts as
      // invalid.
      if (i + static_cast<size_t>(k) >= n || (p[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: C3 A9 starts with 3 and ends as 0xE9.
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (!ok) {
      out += static_cast<wchar_t>(0xFFFD);
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// ---- CBaseStringA ---------------------------------------------------------

int CBaseStringA::Set(const char* text, int length) {
  m_text.assign(text ? text : "", NarrowLength(text, length));
  return 1;
}

int CBaseStringA::Set(const wchar_t* text, int length) {
  m_text = WideToUtf8(text, length);
  return 1;
}

int CBaseStringA::Append(const char* text, int length) {
  if (text) m_text.append(text, NarrowLength(text, length));
  return 1;
}

int CBaseStringA::Append(char ch) {
  m_text += ch;
  return 1;
}

// Arguments must not point into this string, because the resize below may move its text.
int CBaseStringA::AppendFormatV(const char* format, va_list args) {
  if (!format) return GetLength();
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // real one.
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    size_t old = m_text.size();
    // The extra character is room for the NUL that vsnprintf writes; the second resize drops it
    // again.
    m_text.resize(old + static_cast<size_t>(needed) + 1);
    std::vsnprintf(m_text.data() + old, static_cast<size_t>(needed) + 1, format, args);
    m_text.resize(old + static_cast<size_t>(needed));
  }
  return GetLength();
}

int CBaseStringA::FormatV(const char* format, va_list args) {
  m_text.clear();
  return AppendFormatV(format, args);
}

int CBaseStringA::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatV(format, args);
  va_end(args);
  return n;
}

int CBaseStringA::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = AppendFormatV(format, args);
  va_end(args);
  return n;
}

int CBaseStringA::Equal(const char* text, int length, int flag) const {
  // Null equals only an empty string, whatever the length says.
  if (!text) return m_text.empty() ? 1 : 0;
  return EqualImpl(m_text, text, NarrowLength(text, length), flag);
}

int CBaseStringA::RemoveCharList(const char* chars, int count, int all) {
  return RemoveCharsImpl(m_text, chars, NarrowLength(chars, count), all);
}

int CBaseStringA::Replace(const char* find, int findLength, const char* with, int withLength, int all) {
  return ReplaceImpl(m_text, find, NarrowLength(find, findLength), with, NarrowLength(with, withLength), all);
}

void CBaseStringA::Revert() { std::reverse(m_text.begin(), m_text.end()); }

// ---- CBaseStringW ---------------------------------------------------------

int CBaseStringW::Set(const wchar_t* text, int length) {
  m_text.assign(text ? text : L"", WideLength(text, length));
  return 1;
}

int CBaseStringW::Set(const char* text, int length) {
  m_text = Utf8ToWide(text, length);
  return 1;
}

int CBaseStringW::Append(const wchar_t* text, int length) {
  if (text) m_text.append(text, WideLength(text, length));
  return 1;
}

namespace {
// vswprintf reports a short buffer only as a negative value, not the size needed, so the buffer
// doubles until the text fits: 300 characters succeed at 512, after 128 and 256. The string is
// untouched until then, and stays unchanged if no attempt succeeds.
int AppendWideV(std::wstring& s, const wchar_t* format, va_list args) {
  if (!format) return static_cast<int>(s.size());
  std::wstring buf(128, L'\0');
  for (;;) {
    va_list copy;
    // Every attempt reads the arguments from the start and so needs a fresh copy.
    va_copy(copy, args);
    int n = std::vswprintf(buf.data(), buf.size(), format, copy);
    va_end(copy);
    if (n >= 0) {
      s.append(buf.data(), static_cast<size_t>(n));
      break;
    }
    if (buf.size() > (1u << 24)) break;  // a bad format, not a short buffer
    buf.resize(buf.size() * 2);
  }
  return static_cast<int>(s.size());
}
}  // namespace

int CBaseStringW::Format(const wchar_t* format, ...) {
  m_text.clear();
  va_list args;
  va_start(args, format);
  int n = AppendWideV(m_text, format, args);
  va_end(args);
  return n;
}

int CBaseStringW::AppendFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = AppendWideV(m_text, format, args);
  va_end(args);
  return n;
}

int CBaseStringW::Equal(const wchar_t* text, int length, int flag) const {
  if (!text) return m_text.empty() ? 1 : 0;
  return EqualImpl(m_text, text, WideLength(text, length), flag);
}

int CBaseStringW::RemoveCharList(const wchar_t* chars, int count, int all) {
  return RemoveCharsImpl(m_text, chars, WideLength(chars, count), all);
}

int CBaseStringW::Replace(const wchar_t* find, int findLength, const wchar_t* with, int withLength, int all) {
  return ReplaceImpl(m_text, find, WideLength(find, findLength), with, WideLength(with, withLength), all);
}

// Passing the length converts NULs inside the text too, instead of stopping at the first.
std::string CBaseStringW::ToUtf8() const { return WideToUtf8(m_text.c_str(), GetLength()); }
