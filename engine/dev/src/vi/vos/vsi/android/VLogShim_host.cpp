// Echo channel off Android: a stand-in for the system log. Messages are
// formatted (at most 1,023 bytes, like a log record) and handed to the
// installed test sink, or written to stderr as "tag: text".
#if !defined(__ANDROID__)
#include <atomic>
#include <cstdio>

#include "vi/vos/vsi/android/VLogShim.h"

namespace _mirvo_vi {
namespace {

std::atomic<VLogShimSinkForTesting> g_sink{nullptr};

}  // namespace

void SetVLogShimSinkForTesting(VLogShimSinkForTesting sink) {
  g_sink.store(sink, std::memory_order_release);
}

void VLogShimVPrint(int priority, const char* tag, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (VLogShimSinkForTesting sink = g_sink.load(std::memory_order_acquire)) {
    sink(priority, tag, text);
  } else {
    std::fprintf(stderr, "%s: %s\n", tag, text);
  }
}

}  // namespace _mirvo_vi
#endif  // !__ANDROID__
