// CVString::Format: printf-style formatting of 16-bit text through the
// library's format engine.
//
// The text is formatted into a 512-unit scratch buffer first; when the engine
// reports a longer result, it is formatted again (from a copy of the argument
// list) into a buffer of exactly that length plus the terminator, so results
// of any length are assigned whole rather than cut off.
#include <climits>
#include <cstdarg>
#include <cstring>

#include "vi/vos/VMem.h"
#include "vi/vos/VString.h"
#include "vi/vos/VWChar.h"
#include "vi/vos/vbase/VFormatInternal.h"

namespace _mirvo_vi {

namespace {

// Formats into a zeroed scratch of `units` units; returns it (free with
// CVMem::Deallocate) or null when it cannot be allocated. `length` receives
// the length of the whole result.
unsigned short* FormatInto(int units, const unsigned short* fmt, va_list args, int& length) {
  const unsigned int bytes = static_cast<unsigned int>(units) * 2u;
  auto* buf = static_cast<unsigned short*>(CVMem::Allocate(bytes, VMEM_FILE, VMEM_LINE));
  if (buf == nullptr) return nullptr;
  std::memset(buf, 0, bytes);
  length = FormatTextBounded(buf, units, fmt, args);
  return buf;
}

}  // namespace

void CVString::Format(const unsigned short* fmt, ...) {
  if (fmt == nullptr) return;
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  int length = 0;
  unsigned short* buf = FormatInto(VFORMAT_TEXT_UNITS, fmt, args, length);
  va_end(args);
  if (buf != nullptr && length >= VFORMAT_TEXT_UNITS) {
    // Did not fit: format again with room for the whole text.
    CVMem::Deallocate(buf);
    buf = nullptr;
    if (length < INT_MAX / 2 - 1) {
      buf = FormatInto(length + 1, fmt, again, length);
    }
  }
  va_end(again);
  if (buf == nullptr) return;  // no memory: unchanged
  *this = static_cast<const unsigned short*>(buf);
  CVMem::Deallocate(buf);
}

}  // namespace _mirvo_vi
