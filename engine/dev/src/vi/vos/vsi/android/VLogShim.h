// The log's echo channel. On Android it is the system log
// (__android_log_vprint); elsewhere a stand-in that formats the message and
// hands it to a sink tests install, or to stderr without one.
#ifndef TESSEL_VI_VOS_VSI_ANDROID_VLOGSHIM_H
#define TESSEL_VI_VOS_VSI_ANDROID_VLOGSHIM_H

#include <cstdarg>

namespace _mirvo_vi {

/// Android log priority of the echo (debug).
constexpr int kVLogEchoPriority = 3;

/// Sends one printf-style message to the echo channel. Thread-safe.
void VLogShimVPrint(int priority, const char* tag, const char* format, va_list args);

#if !defined(__ANDROID__)
/// Receives each echoed message, formatted. Thread-safe calls; the sink must
/// be thread-safe itself when several threads log.
using VLogShimSinkForTesting = void (*)(int priority, const char* tag, const char* text);
/// Installs `sink` (null: messages go to stderr).
void SetVLogShimSinkForTesting(VLogShimSinkForTesting sink);
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VSI_ANDROID_VLOGSHIM_H
