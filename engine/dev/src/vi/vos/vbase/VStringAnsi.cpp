// CVString entry points that take or produce 8-bit text. 8-bit text is
// always code page 0 here, converted through CVCMMap (whose tables the
// embedding engine loads with CVCMMap::GlobalInit; before that only ASCII
// converts).
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VString.h"
#include "vi/vos/vbase/VStringBlock.h"

namespace _mirvo_vi {

namespace {

using vstring::FreeBlock;
using vstring::Header;
using vstring::NewBlock;

// Byte count of an 8-bit text that still fits a string block.
int ByteCount(const char* s) {
  const size_t n = std::strlen(s);
  return n > static_cast<size_t>((INT_MAX - 10) / 2) ? -1 : static_cast<int>(n);
}

}  // namespace

CVString::CVString(const char* s) : m_pchData(nullptr) {
  if (s == nullptr || s[0] == 0) return;
  const int n = ByteCount(s);
  unsigned short* text = NewBlock(n, 154);  // null for n < 0
  if (text == nullptr) return;
  // One unit per byte at most, so capacity n always holds the result.
  const int units = CVCMMap::MultiByteToWideChar(0, s, n, text, n);
  Header(text)->nDataLength = units < 0 ? 0 : units;
  m_pchData = text;
}

CVString& CVString::operator=(const char* s) {
  CVString tmp(s);
  std::swap(m_pchData, tmp.m_pchData);
  return *this;
}

int CVString::Compare(const char* s) const {
  const CVString wide(s);
  return Compare(static_cast<const unsigned short*>(wide));
}

int CVString::CompareNoCase(const char* s) const {
  const CVString wide(s);
  return CompareNoCase(static_cast<const unsigned short*>(wide));
}

int CVString::Find(const char* sub, int start) const {
  const CVString wide(sub);
  return Find(static_cast<const unsigned short*>(wide), start);
}

CVString& CVString::operator+=(const char* s) {
  if (s == nullptr || s[0] == 0) return *this;
  if (IsEmpty()) return *this = s;
  const int len = GetLength();
  const int n = ByteCount(s);
  if (n < 0 || n > (INT_MAX - 10) / 2 - len) return *this;
  unsigned short* fresh = NewBlock(len + n, 914);
  if (fresh == nullptr) return *this;
  std::memcpy(fresh, m_pchData, static_cast<size_t>(len) * 2);
  const int units = CVCMMap::MultiByteToWideChar(0, s, n, fresh + len, n);
  Header(fresh)->nDataLength = len + (units < 0 ? 0 : units);
  FreeBlock(m_pchData);
  m_pchData = fresh;
  return *this;
}

CVString operator+(const CVString& a, const char* b) {
  CVString r(a);
  r += b;
  return r;
}

CVString operator+(const char* a, const CVString& b) {
  CVString r(a);
  r += b;
  return r;
}

int CVString::ConvertToInt() const {
  const int len = GetLength();
  if (len == 0) return 0;
  if (len > (INT_MAX - 1) / 2) return 0;
  // Each unit becomes at most two bytes; one more for the terminator.
  const int room = 2 * len;
  char* bytes = static_cast<char*>(CVMem::Allocate(static_cast<unsigned int>(room + 1),
                                                   vstring::kSourceFile, 2460));
  if (bytes == nullptr) return 0;
  std::memset(bytes, 0, static_cast<size_t>(room) + 1);
  int n = CVCMMap::WideCharToMultiByte(0, m_pchData, len, bytes, room, nullptr, nullptr);
  if (n < 0) n = 0;
  if (n > room) n = room;
  bytes[n] = 0;
  const int value = std::atoi(bytes);
  CVMem::Deallocate(bytes);
  return value;
}

}  // namespace _mirvo_vi
