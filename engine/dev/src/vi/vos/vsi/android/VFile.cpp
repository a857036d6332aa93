// CVFile over the C stream library and POSIX file-system calls.
//
// Every path is converted to UTF-8 into a fixed, zero-filled stack buffer
// (512 bytes, 1,024 for listings). The conversion refuses a path whose UTF-8
// form, terminator and any appended '/' would not fit, so nothing is ever
// written past a buffer; such a path fails like one that cannot be opened.
#include "vi/vos/vsi/android/VFile.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstring>

#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"
#include "vi/vos/VTls.h"
#include "vi/vos/vsi/android/VFileTesting.h"

// Every target is built with 64-bit file offsets, and glibc ones with a
// 64-bit time_t (cmake/TesselLane.cmake), so large and post-2038 files can
// be examined on the 32-bit ABI too.
#if defined(__GLIBC__)
static_assert(sizeof(off_t) == 8 && sizeof(time_t) == 8, "build with _FILE_OFFSET_BITS=64 and _TIME_BITS=64");
#elif defined(__ANDROID__) && __ANDROID_API__ >= 24
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
#endif

namespace _mirvo_vi {
namespace {

constexpr const char* kModule = "vi/vos/vsi/VFile";
constexpr const char* kSource = "engine/dev/src/vi/vos/vsi/android/VFile";
constexpr int kPathBytes = 512;
constexpr int kDirPathBytes = 1024;
constexpr int kMaxPathUnits = 512;
constexpr int kMaxDirUnits = 511;
constexpr int kMaxExtensionUnits = 31;
constexpr unsigned int kZeroPiece = 10240;

std::atomic<VFileErrorSinkForTesting> g_errorSink{nullptr};

void Record(const CVString& text, unsigned int line) {
  CVException::SetLastError(text, kModule, kSource, line);
  if (VFileErrorSinkForTesting sink = g_errorSink.load(std::memory_order_acquire)) sink(text);
}

void Record(const char* text, unsigned int line) { Record(CVString(text), line); }

int Units(const unsigned short* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// UTF-8 form of `path` in `buf` (`cap` bytes, zero-filled first). With
// `fixSlashes` backslashes become '/'; with `appendSlash` a '/' is added when
// the text does not end with one. Returns the byte length, or -1 when the
// text, its terminator and the added '/' do not fit.
int ToUtf8(const CVString& path, bool fixSlashes, bool appendSlash, char* buf, int cap) {
  std::memset(buf, 0, static_cast<size_t>(cap));
  CVString copy(path);
  if (fixSlashes) copy.Replace('\\', '/');
  int len = 0;
  if (!copy.IsEmpty()) {
    const int need = CVCMMap::UnicodeToUtf8(copy, nullptr, 0);
    if (need < 0 || need >= cap) return -1;
    len = CVCMMap::UnicodeToUtf8(copy, buf, cap - 1);
    if (len != need) return -1;
  }
  if (appendSlash && (len == 0 || buf[len - 1] != '/')) {
    if (len + 1 >= cap) return -1;
    buf[len++] = '/';
  }
  return len;
}

int ToUtf8(const unsigned short* path, bool fixSlashes, bool appendSlash, char* buf, int cap) {
  return ToUtf8(CVString(path), fixSlashes, appendSlash, buf, cap);
}

// Appends the entries of the directory `path` (UTF-8) to `names`, skipping
// "." and ".."; with a non-null `suffix` only names ending with it.
int ListDirectory(const char* path, const char* suffix, CVArray<CVString, CVString&>& names) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return 0;
  const size_t suffixLen = suffix != nullptr ? std::strlen(suffix) : 0;
  while (struct dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const size_t len = std::strlen(name);
    if (suffix != nullptr &&
        (len < suffixLen || std::memcmp(name + len - suffixLen, suffix, suffixLen) != 0)) {
      continue;
    }
    CVString unicode = CVCMMap::Utf8ToUnicode(name, static_cast<unsigned int>(len));
    names.Add(unicode);
  }
  closedir(dir);
  return names.GetSize();
}

}  // namespace

void SetVFileErrorSinkForTesting(VFileErrorSinkForTesting sink) {
  g_errorSink.store(sink, std::memory_order_release);
}

CVFile::CVFile() : m_hHandle(nullptr), m_nFlags(0) {}

CVFile::~CVFile() { Close(); }

int CVFile::Open(const CVString& path, unsigned long flags) {
  Close();
  const char* mode = nullptr;
  switch (flags & 7u) {
    case VFILE_MODE_READ:
      mode = "rb";
      break;
    case VFILE_MODE_WRITE:
    case VFILE_MODE_READWRITE:
      mode = (flags & VFILE_MODE_CREATE) != 0 ? "w+b" : "r+b";
      break;
    default:
      // Unknown access: refuse rather than guess a mode that might truncate.
      Record("invalid share mode", __LINE__);
      return 0;
  }
  char buf[kPathBytes];
  FILE* f = nullptr;
  if (ToUtf8(path, true, false, buf, kPathBytes) >= 0) f = std::fopen(buf, mode);
  if (f == nullptr) {
    Record("m_hHandle is invalid", __LINE__);
    Record(path, __LINE__);
    return 0;
  }
  m_hHandle = f;
  m_nFlags = static_cast<unsigned int>(flags);
  std::fseek(f, 0, SEEK_SET);
  return 1;
}

int CVFile::IsOpened() { return m_hHandle != nullptr ? 1 : 0; }

int CVFile::Close() {
  if (m_hHandle == nullptr) return 0;
  const int rc = std::fclose(m_hHandle);
  m_hHandle = nullptr;
  m_nFlags = 0;
  return rc;
}

unsigned long CVFile::Read(void* pBuffer, unsigned long nCount) {
  if (m_hHandle == nullptr || nCount == 0) return 0;
  if (pBuffer == nullptr) {
    Record("pBuffer is null", __LINE__);
    return 0;
  }
  return static_cast<unsigned long>(std::fread(pBuffer, 1, nCount, m_hHandle));
}

unsigned long CVFile::Write(const void* pBuffer, unsigned long nCount) {
  if (m_hHandle == nullptr || nCount == 0) return 0;
  if (pBuffer == nullptr) {
    Record("pBuffer is null", __LINE__);
    return 0;
  }
  return static_cast<unsigned long>(std::fwrite(pBuffer, 1, nCount, m_hHandle));
}

int CVFile::Seek(int offset, VFileSeekPosition origin) {
  if (m_hHandle == nullptr) return -1;
  if (std::fseek(m_hHandle, offset, static_cast<int>(origin)) != 0) return -1;
  return static_cast<int>(std::ftell(m_hHandle));
}

int CVFile::SeekToBegin() {
  if (m_hHandle == nullptr) return 0;
  return std::fseek(m_hHandle, 0, SEEK_SET);
}

int CVFile::SeekToEnd() {
  if (m_hHandle == nullptr) return 0;
  if (std::fseek(m_hHandle, 0, SEEK_END) != 0) return -1;
  return static_cast<int>(std::ftell(m_hHandle));
}

int CVFile::GetPosition() {
  if (m_hHandle == nullptr) return 0;
  return static_cast<int>(std::ftell(m_hHandle));
}

int CVFile::GetLength() const {
  if (m_hHandle == nullptr) return 0;
  const long saved = std::ftell(m_hHandle);
  std::fseek(m_hHandle, 0, SEEK_END);
  const long length = std::ftell(m_hHandle);
  std::fseek(m_hHandle, saved, SEEK_SET);
  return static_cast<int>(length);
}

int CVFile::Flush() {
  if (m_hHandle == nullptr) return 0;
  return std::fflush(m_hHandle) == 0 ? 1 : 0;
}

int CVFile::SetLength(unsigned long newLength) {
  if (m_hHandle == nullptr) {
    Record("m_hHandle is null", __LINE__);
    return 0;
  }
  const int length = GetLength();
  if (length < 0 || newLength <= static_cast<unsigned long>(length)) {
    Record("dwNewLen is less than GetLength()", __LINE__);
    return 0;
  }
  if (m_nFlags == VFILE_MODE_READ) {
    Record("file is only read", __LINE__);
    return 0;
  }
  // Positions are signed 32-bit: a file cannot grow past 2 GiB.
  if (newLength > 0x7FFFFFFFul) return 0;
  if (std::fseek(m_hHandle, 0, SEEK_END) != 0) return 0;
  unsigned long remaining = newLength - static_cast<unsigned long>(length);
  while (remaining > 0) {
    const unsigned int piece = remaining < kZeroPiece ? static_cast<unsigned int>(remaining) : kZeroPiece;
    void* zeros = CVMem::Allocate(piece, kSource, __LINE__);
    if (zeros == nullptr) {
      Record("cannot allocate", __LINE__);
      return 0;
    }
    std::memset(zeros, 0, piece);
    const size_t written = std::fwrite(zeros, 1, piece, m_hHandle);
    CVMem::Deallocate(zeros);
    // A short write (full disk, read-only stream) is a failure, not success.
    if (written != piece) return 0;
    remaining -= piece;
  }
  return 1;
}

void CVFile::InitFileSystem() {}

void CVFile::UnInitFileSystem() {}

int CVFile::Rename(const unsigned short* from, const unsigned short* to) {
  if (from == nullptr || to == nullptr) return 0;
  char src[kPathBytes], dst[kPathBytes];
  if (ToUtf8(from, false, false, src, kPathBytes) <= 0) return 0;
  if (ToUtf8(to, false, false, dst, kPathBytes) <= 0) return 0;
  return std::rename(src, dst) == 0 ? 1 : 0;
}

int CVFile::Remove(const unsigned short* path) {
  if (path == nullptr) return 0;
  char buf[kPathBytes];
  if (ToUtf8(path, false, false, buf, kPathBytes) <= 0) return 0;
  return std::remove(buf) == 0 ? 1 : 0;
}

// Walks back from the full path to the deepest prefix that exists, then
// creates the missing prefixes from the shortest on. A component that
// exists but is not a directory fails the call before anything is created.
// A prefix that cannot be examined (a component longer than the file system
// allows, a parent without search permission, a symbolic-link loop) ends the
// walk as if it existed; the final check then tells whether the whole path
// really is a directory, so 1 always means IsDirectoryExist(path) holds.
int CVFile::CreateDirectory(const unsigned short* path) {
  if (path == nullptr || path[0] == 0 || Units(path) > kMaxPathUnits) return 0;
  char buf[kPathBytes];
  const int len = ToUtf8(path, true, true, buf, kPathBytes);
  if (len <= 0) return 0;
  int missing[kPathBytes];
  int nMissing = 0;
  for (int i = len - 1; i >= 1; --i) {
    if (buf[i] != '/') continue;
    buf[i] = 0;
    struct stat st;
    const int rc = stat(buf, &st);
    const int err = errno;
    buf[i] = '/';
    if (rc != 0) {
      if (err == ENOENT || err == ENOTDIR) {
        missing[nMissing++] = i;
        continue;
      }
      break;  // the file system cannot report: take the rest as present
    }
    if (S_ISDIR(st.st_mode)) break;
    return 0;  // a file (or other non-directory) is in the way
  }
  for (int k = nMissing - 1; k >= 0; --k) {
    const int i = missing[k];
    buf[i] = 0;
    struct stat st;
    if (stat(buf, &st) != 0 && mkdir(buf, 0755) != 0 && errno != EEXIST) return 0;
    buf[i] = '/';
  }
  struct stat st;
  return stat(buf, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int CVFile::IsFileExist(const unsigned short* path) {
  if (path == nullptr || path[0] == 0) return 0;
  char buf[kPathBytes];
  if (ToUtf8(path, false, false, buf, kPathBytes) <= 0) return 0;
  struct stat st;
  return stat(buf, &st) == 0 ? 1 : 0;
}

int CVFile::IsDirectoryExist(const unsigned short* path) {
  if (path == nullptr || path[0] == 0 || Units(path) > kMaxPathUnits) return 0;
  char buf[kPathBytes];
  if (ToUtf8(path, true, true, buf, kPathBytes) <= 0) return 0;
  struct stat st;
  return stat(buf, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int CVFile::GetDir(const CVString& dir, CVArray<CVString, CVString&>& names) {
  char buf[kDirPathBytes];
  if (dir.IsEmpty() || dir.GetLength() > kMaxDirUnits || names.GetSize() != 0 ||
      ToUtf8(dir, true, true, buf, kDirPathBytes) < 0) {
    Record("params illegal", __LINE__);
    return 0;
  }
  return ListDirectory(buf, nullptr, names);
}

int CVFile::GetDir(const CVString& dir, const CVString& extension,
                   CVArray<CVString, CVString&>& names) {
  char buf[kDirPathBytes];
  char suffix[4 * kMaxExtensionUnits + 2];
  if (dir.GetLength() > kMaxDirUnits || extension.GetLength() > kMaxExtensionUnits ||
      names.GetSize() != 0 || ToUtf8(dir, true, true, buf, kDirPathBytes) < 0) {
    Record("params illegal", __LINE__);
    return 0;
  }
  if (extension.IsEmpty()) return ListDirectory(buf, nullptr, names);
  suffix[0] = '.';
  const bool dotted = extension.GetAt(0) == '.';
  char* text = dotted ? suffix : suffix + 1;
  const int cap = static_cast<int>(sizeof suffix) - (dotted ? 0 : 1);
  if (ToUtf8(extension, false, false, text, cap) < 0) {
    Record("params illegal", __LINE__);
    return 0;
  }
  return ListDirectory(buf, suffix, names);
}

long long CVFile::FileSize(const unsigned short* path) {
  if (path == nullptr) return -1;
  char buf[kPathBytes];
  if (ToUtf8(path, false, false, buf, kPathBytes) <= 0) return -1;
  FILE* f = std::fopen(buf, "r");
  if (f == nullptr) return -1;
  long long size = -1;
  if (fseeko(f, 0, SEEK_END) == 0) size = static_cast<long long>(ftello(f));
  std::fclose(f);
  return size;
}

int CVFile::GetFileLength(const CVString& path) {
  char buf[kPathBytes];
  if (ToUtf8(path, false, false, buf, kPathBytes) <= 0) return 0;
  struct stat st;
  if (stat(buf, &st) != 0) return 0;
  return static_cast<int>(static_cast<unsigned long long>(st.st_size) & 0xFFFFFFFFull);
}

int CVFile::GetTimeStamp(const CVString& path, tagVTime* pChangeTime, tagVTime* pModifyTime,
                         tagVTime* pAccessTime) {
  char buf[kPathBytes];
  if (ToUtf8(path, false, false, buf, kPathBytes) <= 0) return 0;
  struct stat st;
  if (stat(buf, &st) != 0) return 0;
  if (pChangeTime != nullptr) VTime_GetTimeByUTCSecs(static_cast<unsigned int>(st.st_ctime), pChangeTime);
  if (pModifyTime != nullptr) VTime_GetTimeByUTCSecs(static_cast<unsigned int>(st.st_mtime), pModifyTime);
  if (pAccessTime != nullptr) VTime_GetTimeByUTCSecs(static_cast<unsigned int>(st.st_atime), pAccessTime);
  return 1;
}

int CVFile::GetTimeStamp1970Seconds(const CVString& path, unsigned int& changeTime,
                                    unsigned int& modifyTime, unsigned int& accessTime) {
  char buf[kPathBytes];
  if (ToUtf8(path, false, false, buf, kPathBytes) <= 0) return 0;
  struct stat st;
  if (stat(buf, &st) != 0) return 0;
  changeTime = static_cast<unsigned int>(st.st_ctime);
  modifyTime = static_cast<unsigned int>(st.st_mtime);
  accessTime = static_cast<unsigned int>(st.st_atime);
  return 1;
}

}  // namespace _mirvo_vi
