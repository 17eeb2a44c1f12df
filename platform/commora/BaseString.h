// Owned text strings of the base library.
//
// CBaseStringA holds UTF-8 (or plain 8-bit) text, CBaseStringW wide text
// (wchar_t, 32 bits on Linux). Both are empty on construction, copy on
// assignment and always keep a terminating NUL. GetString() never returns
// null: an empty string answers "" (ask IsEmpty() to tell empty apart).
// Lengths are in characters of the string's own width; a length of -1
// means "up to the terminating NUL".
#pragma once

#include "commora/CommoraExport.h"

#include <cstdarg>
#include <string>

class COMMORA_API CBaseStringA {
public:
  CBaseStringA() = default;
  explicit CBaseStringA(const char* text, int length = -1) { Set(text, length); }
  CBaseStringA(const CBaseStringA&) = default;
  CBaseStringA(CBaseStringA&&) noexcept = default;
  CBaseStringA& operator=(const CBaseStringA&) = default;
  CBaseStringA& operator=(CBaseStringA&&) noexcept = default;
  virtual ~CBaseStringA();

  // Replaces the text; null text empties the string. Returns 1.
  int Set(const char* text, int length = -1);
  // Replaces the text by the UTF-8 form of a wide text.
  int Set(const wchar_t* text, int length = -1);
  int Append(const char* text, int length = -1);
  int Append(char ch);
  // printf-style; Format replaces, AppendFormat appends. Return the new length.
  int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int FormatV(const char* format, va_list args);
  int AppendFormatV(const char* format, va_list args);

  const char* GetString() const { return m_text.c_str(); }
  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Free() { std::string().swap(m_text); }

  // Nonzero when the string equals the first `length` characters of text
  // (-1: all of it). Flag bit 0 set compares ignoring ASCII case.
  int Equal(const char* text, int length, int flag) const;
  // Removes the given characters (count -1: up to the NUL). With `all`
  // nonzero every occurrence goes; with 0 only leading and trailing runs.
  // Returns the number of characters removed.
  int RemoveCharList(const char* chars, int count, int all);
  // Replaces the first (all = 0) or every occurrence of find by with.
  // Returns the number of replacements.
  int Replace(const char* find, int findLength, const char* with, int withLength, int all);
  // Reverses the characters in place.
  void Revert();

  const std::string& Str() const { return m_text; }
  std::string& Str() { return m_text; }

private:
  std::string m_text;
};

class COMMORA_API CBaseStringW {
public:
  CBaseStringW() = default;
  explicit CBaseStringW(const wchar_t* text, int length = -1) { Set(text, length); }
  CBaseStringW(const CBaseStringW&) = default;
  CBaseStringW(CBaseStringW&&) noexcept = default;
  CBaseStringW& operator=(const CBaseStringW&) = default;
  CBaseStringW& operator=(CBaseStringW&&) noexcept = default;
  virtual ~CBaseStringW();

  int Set(const wchar_t* text, int length = -1);
  // Replaces the text by the wide form of a UTF-8 text.
  int Set(const char* text, int length = -1);
  int Append(const wchar_t* text, int length = -1);
  int Format(const wchar_t* format, ...);
  int AppendFormat(const wchar_t* format, ...);

  const wchar_t* GetString() const { return m_text.c_str(); }
  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Free() { std::wstring().swap(m_text); }
  int Equal(const wchar_t* text, int length, int flag) const;
  int RemoveCharList(const wchar_t* chars, int count, int all);
  int Replace(const wchar_t* find, int findLength, const wchar_t* with, int withLength, int all);

  // The UTF-8 form, for the C library and file names.
  std::string ToUtf8() const;
  const std::wstring& Str() const { return m_text; }
  std::wstring& Str() { return m_text; }

private:
  std::wstring m_text;
};

// Conversions at the wide/narrow boundary. Invalid UTF-8 bytes become U+FFFD;
// invalid wide code points are written as U+FFFD.
COMMORA_API std::string WideToUtf8(const wchar_t* text, int length = -1);
COMMORA_API std::wstring Utf8ToWide(const char* text, int length = -1);
